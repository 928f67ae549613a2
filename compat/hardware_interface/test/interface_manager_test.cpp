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
  double state = 0.0;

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
  manager.registerInterface<JointCommandInterface>(&velocities);
  manager.registerInterface(&brakes);

  EXPECT_EQ(&states, manager.get<JointStateInterface>());
  EXPECT_EQ(&positions, manager.get<PositionJointInterface>());
  EXPECT_EQ(&velocities, manager.get<JointCommandInterface>());
  EXPECT_EQ(&brakes, manager.get<BrakeInterface>());
  EXPECT_EQ(nullptr, manager.get<VelocityJointInterface>());
  EXPECT_EQ(nullptr, manager.get<EffortJointInterface>());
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
  states.registerHandle(joint.named("base"));

  EXPECT_EQ((Names{ "elbow", "wrist" }), manager.getInterfaceResources("hardware_interface::JointStateInterface"));
  EXPECT_EQ("base", manager.get<JointStateInterface>()->getHandle("base").getName());
  EXPECT_TRUE(manager.getInterfaceResources("(anonymous namespace)::BrakeInterface").empty());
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
  EXPECT_TRUE(log.messages.empty());
  manager.registerInterface(&second);

  EXPECT_EQ((Names{ "Replacing previously registered interface 'hardware_interface::JointStateInterface'." }),
            log.messages);
  EXPECT_EQ(&second, manager.get<JointStateInterface>());
  EXPECT_EQ(Names{ "hardware_interface::JointStateInterface" }, manager.getNames());
  EXPECT_EQ(Names{ "wrist" }, manager.getInterfaceResources("hardware_interface::JointStateInterface"));
}

TEST(InterfaceManager, FindsInterfacesOfRegisteredManagersAfterItsOwn)
{
  JointStateInterface own_states;
  JointStateInterface inner_states;
  PositionJointInterface inner_positions;
  EffortJointInterface innermost_efforts;
  InterfaceManager innermost;
  innermost.registerInterface(&innermost_efforts);
  InterfaceManager inner;
  inner.registerInterface(&inner_states);
  inner.registerInterface(&inner_positions);
  inner.registerInterfaceManager(&innermost);
  InterfaceManager outer;
  outer.registerInterface(&own_states);
  outer.registerInterfaceManager(&inner);

  EXPECT_EQ(&own_states, outer.get<JointStateInterface>());
  EXPECT_EQ(&inner_positions, outer.get<PositionJointInterface>());
  EXPECT_EQ(&innermost_efforts, outer.get<EffortJointInterface>());
  EXPECT_EQ(nullptr, outer.get<VelocityJointInterface>());
  EXPECT_EQ(Names{ "hardware_interface::JointStateInterface" }, outer.getNames());
}

}  // namespace
