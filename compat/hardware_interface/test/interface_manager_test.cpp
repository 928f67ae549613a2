/*
 * Checks how an InterfaceManager finds registered interfaces by type, which names and resources it
 * lists, and what changes when managers are nested. The handles a Joint makes all point at its one
 * double, so tests tell them apart by name and see a command arrive in that double. NestedManagers
 * supplies the three-level chain for the tests of look-up, combining and listing across managers.
 * Managers are given plain pointers to interfaces on the test's stack, so each test declares its
 * interfaces before the manager and they outlive it.
 */
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <hardware_interface/internal/interface_manager.h>
#include <hardware_interface/joint_command_interface.h>
#include <hardware_interface/joint_state_interface.h>

#include "warning_log.h"

using namespace hardware_interface;

namespace
{
using Names = std::vector<std::string>;

/// An interface that manages no resources.
class BrakeInterface : public HardwareInterface
{
};

/// Storage of a joint's state, and handles onto it.
struct Joint
{
  // Serves as position, velocity and effort at once, and as command storage wherever a JointHandle
  // is built on it.
  double state = 0.0;

  // The handle points into this Joint, which must therefore outlive every handle made here and
  // every interface holding one.
  JointStateHandle named(const std::string& name) const
  {
    return JointStateHandle(name, &state, &state, &state);
  }
};

TEST(InterfaceManager, FindsEachInterfaceUnderExactlyTheTypeItWasRegisteredAs)
{
  JointStateInterface states;
  PositionJointInterface positions;
  VelocityJointInterface velocities;
  BrakeInterface brakes;
  InterfaceManager manager;
  manager.registerInterface(&states);
  manager.registerInterface(&positions);
  // The explicit template argument files the object under its base class instead of its own type.
  manager.registerInterface<JointCommandInterface>(&velocities);
  manager.registerInterface(&brakes);

  EXPECT_EQ(&states, manager.get<JointStateInterface>());
  EXPECT_EQ(&positions, manager.get<PositionJointInterface>());
  EXPECT_EQ(&velocities, manager.get<JointCommandInterface>());
  EXPECT_EQ(&brakes, manager.get<BrakeInterface>());
  // Null although a VelocityJointInterface object is registered: the look-up goes by the type
  // given at registration, not by the object's real type.
  EXPECT_EQ(nullptr, manager.get<VelocityJointInterface>());
  EXPECT_EQ(nullptr, manager.get<EffortJointInterface>());
  // The names come sorted, not in registration order: "(" sorts before "h", so the brakes lead
  // although they were registered last.
  EXPECT_EQ((Names{ "(anonymous namespace)::BrakeInterface", "hardware_interface::JointCommandInterface",
                    "hardware_interface::JointStateInterface", "hardware_interface::PositionJointInterface" }),
            manager.getNames());
}

TEST(InterfaceManager, ResourcesAreTheHandlesOfTheMomentOfRegistration)
{
  Joint joint;
  JointStateInterface states;
  BrakeInterface brakes;
  states.registerHandle(joint.named("wrist"));
  states.registerHandle(joint.named("elbow"));
  InterfaceManager manager;
  manager.registerInterface(&states);
  manager.registerInterface(&brakes);
  // Added after registration on purpose: the manager's resource list has already been taken, while
  // the interface itself can still grow.
  states.registerHandle(joint.named("base"));

  // "base" is missing because the list dates from registration, and "elbow" precedes "wrist"
  // because the names are sorted.
  EXPECT_EQ((Names{ "elbow", "wrist" }), manager.getInterfaceResources("hardware_interface::JointStateInterface"));
  // The manager hands out the registered object itself, so the late handle can be reached through
  // it.
  EXPECT_EQ("base", manager.get<JointStateInterface>()->getHandle("base").getName());
  EXPECT_TRUE(manager.getInterfaceResources("(anonymous namespace)::BrakeInterface").empty());
  // An unregistered type gives an empty list, just like the registered brakes above, so an empty
  // list does not tell the two apart.
  EXPECT_TRUE(manager.getInterfaceResources("hardware_interface::EffortJointInterface").empty());
}

TEST(InterfaceManager, ASecondInterfaceOfATypeReplacesTheFirstWithAWarning)
{
  Joint joint;
  JointStateInterface first;
  JointStateInterface second;
  first.registerHandle(joint.named("elbow"));
  second.registerHandle(joint.named("wrist"));
  InterfaceManager manager;
  WarningLog log;
  manager.registerInterface(&first);
  // Pins the warning to the replacement: a first registration logs nothing.
  EXPECT_TRUE(log.messages.empty());
  manager.registerInterface(&second);

  EXPECT_EQ((Names{ "Replacing previously registered interface 'hardware_interface::JointStateInterface'." }),
            log.messages);
  EXPECT_EQ(&second, manager.get<JointStateInterface>());
  EXPECT_EQ(Names{ "hardware_interface::JointStateInterface" }, manager.getNames());
  // The resource list is replaced along with the interface, not merged, so "elbow" is gone.
  EXPECT_EQ(Names{ "wrist" }, manager.getInterfaceResources("hardware_interface::JointStateInterface"));
}

/// Managers nested as a robot made of parts registers them: outer holds inner, inner holds innermost.
struct NestedManagers
{
  NestedManagers()
  {
    // The links are made while all managers are still empty. The tests register interfaces
    // afterwards, so outer has to look into its sub-managers at each call.
    inner.registerInterfaceManager(&innermost);
    outer.registerInterfaceManager(&inner);
  }

  // Members are destroyed in reverse order, so each manager goes before the one it points to.
  InterfaceManager innermost;
  InterfaceManager inner;
  InterfaceManager outer;
};

TEST(InterfaceManager, AnInterfaceFoundOnceIsHandedOutItself)
{
  JointStateInterface inner_states;
  EffortJointInterface innermost_efforts;
  BrakeInterface brakes;
  NestedManagers managers;
  managers.inner.registerInterface(&inner_states);
  managers.innermost.registerInterface(&innermost_efforts);
  managers.innermost.registerInterface(&brakes);

  EXPECT_EQ(&inner_states, managers.outer.get<JointStateInterface>());
  EXPECT_EQ(&innermost_efforts, managers.outer.get<EffortJointInterface>());
  // An interface without resources can be found through nesting too, as long as there is only one
  // and nothing needs combining.
  EXPECT_EQ(&brakes, managers.outer.get<BrakeInterface>());
  EXPECT_EQ(nullptr, managers.outer.get<VelocityJointInterface>());
  EXPECT_EQ(nullptr, managers.innermost.get<JointStateInterface>()) << "a manager does not look outwards";
}

TEST(InterfaceManager, InterfacesOfOneTypeInSeveralManagersCombineIntoOne)
{
  Joint joint;
  PositionJointInterface outer_positions;
  PositionJointInterface inner_positions;
  PositionJointInterface innermost_positions;
  outer_positions.registerHandle(JointHandle(joint.named("base"), &joint.state));
  inner_positions.registerHandle(JointHandle(joint.named("elbow"), &joint.state));
  inner_positions.registerHandle(JointHandle(joint.named("wrist"), &joint.state));
  innermost_positions.registerHandle(JointHandle(joint.named("tool"), &joint.state));
  NestedManagers managers;
  managers.outer.registerInterface(&outer_positions);
  managers.inner.registerInterface(&inner_positions);

  PositionJointInterface* const two = managers.outer.get<PositionJointInterface>();
  // Stops the test here on null, since the pointer is dereferenced below.
  ASSERT_NE(nullptr, two);
  // With two parts the result is a third object, so neither part is changed by the combining.
  EXPECT_NE(&outer_positions, two);
  EXPECT_NE(&inner_positions, two);
  EXPECT_EQ((Names{ "base", "elbow", "wrist" }), two->getNames());
  EXPECT_EQ(two, managers.outer.get<PositionJointInterface>()) << "made once while the parts stay the same";

  // getHandle() also claims "elbow", which the claim checks below rely on.
  two->getHandle("elbow").setCommand(1.5);
  EXPECT_EQ(1.5, joint.state) << "the combined handles write the parts' storage";
  EXPECT_EQ((std::set<std::string>{ "elbow" }), two->getClaims()) << "claims go to the combined interface";
  EXPECT_TRUE(inner_positions.getClaims().empty());

  // Registered two levels below outer, so outer must notice a change in a manager it does not hold
  // directly.
  managers.innermost.registerInterface(&innermost_positions);
  PositionJointInterface* const three = managers.outer.get<PositionJointInterface>();
  ASSERT_NE(nullptr, three);
  EXPECT_NE(two, three) << "a new part makes a new combination";
  EXPECT_EQ((Names{ "base", "elbow", "tool", "wrist" }), three->getNames());
  // The pointer obtained earlier must remain valid, since a caller may still hold it after a new
  // part appears.
  EXPECT_EQ((Names{ "base", "elbow", "wrist" }), two->getNames()) << "the earlier combination stays usable";
  PositionJointInterface* const inner_two = managers.inner.get<PositionJointInterface>();
  ASSERT_NE(nullptr, inner_two);
  // "base" is absent because it belongs to outer, and inner sees only itself and innermost.
  EXPECT_EQ((Names{ "elbow", "tool", "wrist" }), inner_two->getNames()) << "each manager combines what it sees";
}

TEST(InterfaceManager, InterfacesWithoutResourcesCannotBeCombined)
{
  // BrakeInterface derives straight from HardwareInterface and holds no handles, so there is
  // nothing to merge into a new object.
  BrakeInterface outer_brakes;
  BrakeInterface inner_brakes;
  NestedManagers managers;
  managers.outer.registerInterface(&outer_brakes);
  managers.inner.registerInterface(&inner_brakes);

  // Null here means two candidates, whereas elsewhere it means none; the return value alone does
  // not separate the cases.
  EXPECT_EQ(nullptr, managers.outer.get<BrakeInterface>()) << "there is no telling which one is meant";
  EXPECT_EQ(&inner_brakes, managers.inner.get<BrakeInterface>());
}

TEST(InterfaceManager, NamesAndResourcesSpanTheSubManagersEachOnce)
{
  Joint joint;
  JointStateInterface outer_states;
  PositionJointInterface outer_positions;
  JointStateInterface inner_states;
  EffortJointInterface innermost_efforts;
  JointStateInterface innermost_states;
  outer_states.registerHandle(joint.named("base"));
  inner_states.registerHandle(joint.named("elbow"));
  inner_states.registerHandle(joint.named("wrist"));
  innermost_states.registerHandle(joint.named("wrist"));
  innermost_states.registerHandle(joint.named("tool"));
  innermost_efforts.registerHandle(JointHandle(joint.named("tool"), &joint.state));
  NestedManagers managers;
  managers.outer.registerInterface(&outer_states);
  managers.outer.registerInterface(&outer_positions);
  managers.inner.registerInterface(&inner_states);
  managers.innermost.registerInterface(&innermost_efforts);
  managers.innermost.registerInterface(&innermost_states);

  // Outer's own names come first and those found only deeper follow, so the effort interface
  // stands last despite the alphabet. JointStateInterface is registered in all three managers but
  // listed once.
  EXPECT_EQ((Names{ "hardware_interface::JointStateInterface", "hardware_interface::PositionJointInterface",
                    "hardware_interface::EffortJointInterface" }),
            managers.outer.getNames());
  struct Case
  {
    const char* type;
    Names outer, inner;
  };
  // Resources run from the outer manager inwards, each kept at its first place. For joint states
  // outer gives "base", inner adds "elbow" and "wrist", and innermost, holding "tool" and "wrist",
  // adds only "tool". The position interface is registered but empty and the velocity interface is
  // not registered; both give empty lists.
  const Case cases[] = {
    { "hardware_interface::JointStateInterface", { "base", "elbow", "wrist", "tool" }, { "elbow", "wrist", "tool" } },
    { "hardware_interface::EffortJointInterface", { "tool" }, { "tool" } },
    { "hardware_interface::PositionJointInterface", {}, {} },
    { "hardware_interface::VelocityJointInterface", {}, {} },
  };
  for (const Case& c : cases)
  {
    EXPECT_EQ(c.outer, managers.outer.getInterfaceResources(c.type)) << c.type;
    EXPECT_EQ(c.inner, managers.inner.getInterfaceResources(c.type)) << c.type;
  }
}

}  // namespace
