/*
 * Tests how the resource managers store handles by name, report errors and track claims, and how
 * type names are made readable for their messages. Joints provides storage and handles that point
 * into it, so a test can tell which handle was kept by seeing where a command lands. WarningLog
 * captures the warning given when a handle is replaced. The claim tests cover command interfaces,
 * which claim what they hand out, and read-only ones, which do not.
 */
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <hardware_interface/force_torque_sensor_interface.h>
#include <hardware_interface/internal/demangle_symbol.h>
#include <hardware_interface/internal/resource_manager.h>
#include <hardware_interface/joint_command_interface.h>
#include <hardware_interface/joint_state_interface.h>

#include "warning_log.h"

using namespace hardware_interface;

namespace
{
/// State and command storage of a few joints, and handles onto it.
struct Joints
{
  double state = 0.0;
  // Two slots let two handles of the same name be told apart.
  double commands[2] = { 0.0, 0.0 };

  JointStateHandle stateOf(const std::string& name) const
  {
    return JointStateHandle(name, &state, &state, &state);
  }

  // The slot must be 0 or 1. Joints made with the default share commands[0], which is fine where
  // only names and claims matter.
  JointHandle commandOf(const std::string& name, int slot = 0)
  {
    return JointHandle(stateOf(name), &commands[slot]);
  }
};

TEST(DemangledTypeName, StaticTypeOrMostDerivedType)
{
  PositionJointInterface iface;
  const HardwareInterface& base = iface;
  EXPECT_EQ("hardware_interface::HardwareInterface", internal::demangledTypeName<HardwareInterface>());
  // The argument is a base reference, yet the name is that of the object's real type; the template
  // form above knows only the type it is given.
  EXPECT_EQ("hardware_interface::PositionJointInterface", internal::demangledTypeName(base));
  // Text that cannot be demangled comes back unchanged.
  EXPECT_EQ("not a symbol", internal::demangleSymbol("not a symbol"));
}

TEST(ResourceManager, NamesAreSortedAndUnique)
{
  Joints joints;
  JointStateInterface iface;
  // The names are out of order and "base" comes twice, so both sorting and uniqueness are put to
  // the test.
  for (const char* name : { "wrist", "base", "elbow", "base" })
  {
    iface.registerHandle(joints.stateOf(name));
  }
  EXPECT_EQ((std::vector<std::string>{ "base", "elbow", "wrist" }), iface.getNames());
}

TEST(ResourceManager, ReplacingAHandleWarnsWithTheMostDerivedTypeAndKeepsTheNewer)
{
  Joints joints;
  PositionJointInterface iface;
  // Registering through the base class shows that the warning takes its type name from the object,
  // not from the reference.
  ResourceManager<JointHandle>& manager = iface;
  WarningLog log;
  manager.registerHandle(joints.commandOf("elbow", 0));
  EXPECT_TRUE(log.messages.empty());
  manager.registerHandle(joints.commandOf("elbow", 1));
  EXPECT_EQ((std::vector<std::string>{ "Replacing previously registered handle 'elbow' in "
                                       "'hardware_interface::PositionJointInterface'." }),
            log.messages);

  // The command goes through the stored pointer: 3.0 arrives in slot 1 and slot 0 stays 0.0, so
  // the second handle replaced the first.
  iface.getHandle("elbow").setCommand(3.0);
  EXPECT_EQ(0.0, joints.commands[0]);
  EXPECT_EQ(3.0, joints.commands[1]);
  EXPECT_EQ(std::vector<std::string>{ "elbow" }, iface.getNames());
}

TEST(ResourceManager, UnknownNameIsALogicErrorNamingTheManager)
{
  ResourceManager<JointStateHandle> manager;
  try
  {
    manager.getHandle("ghost");
    // Without this line the test would pass when nothing is thrown. The exception is caught by
    // hand so that its text can be compared.
    FAIL() << "no error for an unknown name";
  }
  catch (const std::logic_error& e)
  {
    EXPECT_STREQ("Could not find resource 'ghost' in "
                 "'hardware_interface::ResourceManager<hardware_interface::JointStateHandle>'.",
                 e.what());
  }
}

TEST(HardwareResourceManager, UnknownNameIsAHardwareInterfaceErrorAndClaimsNothing)
{
  Joints joints;
  VelocityJointInterface iface;
  iface.registerHandle(joints.commandOf("elbow"));
  try
  {
    iface.getHandle("ghost");
    FAIL() << "no error for an unknown name";
  }
  catch (const HardwareInterfaceException& e)
  {
    EXPECT_STREQ("Could not find resource 'ghost' in 'hardware_interface::VelocityJointInterface'.", e.what());
  }
  // The failed look-up must claim neither "ghost" nor the registered "elbow".
  EXPECT_TRUE(iface.getClaims().empty());
}

template <class Interface>
class CommandInterfaceClaims : public ::testing::Test
{
};
using CommandInterfaces = ::testing::Types<PositionJointInterface, VelocityJointInterface, EffortJointInterface>;
TYPED_TEST_SUITE(CommandInterfaceClaims, CommandInterfaces);

TYPED_TEST(CommandInterfaceClaims, EachHandedOutJointIsClaimedUntilCleared)
{
  Joints joints;
  TypeParam iface;
  for (const char* name : { "base", "elbow", "wrist" })
  {
    iface.registerHandle(joints.commandOf(name));
  }
  // "wrist" is fetched twice but appears once in the set, and "base" is registered but not
  // fetched, so it stays unclaimed.
  iface.getHandle("wrist");
  iface.getHandle("elbow");
  iface.getHandle("wrist");
  EXPECT_EQ((std::set<std::string>{ "elbow", "wrist" }), iface.getClaims());
  iface.clearClaims();
  EXPECT_TRUE(iface.getClaims().empty());
}

TEST(ReadOnlyInterfaces, HandingOutClaimsNothing)
{
  Joints joints;
  JointStateInterface states;
  states.registerHandle(joints.stateOf("elbow"));
  states.getHandle("elbow");
  EXPECT_TRUE(states.getClaims().empty());

  const double wrench[3] = { 0.0, 0.0, 0.0 };
  ForceTorqueSensorInterface sensors;
  sensors.registerHandle(ForceTorqueSensorHandle("wrench", "tool0", wrench, wrench));
  sensors.getHandle("wrench");
  EXPECT_TRUE(sensors.getClaims().empty());
}

}  // namespace
