/*
 * Checks how the project's interfaces behave within ros_control: replacing a handle, being filed
 * by a robot, and being told apart by type. Kind supplies for each interface its handle type, its
 * expected name, a way to make handles and a way to read the scaling back. The typed tests are
 * written once against Kind and run for the three interfaces, while the last test compares
 * interfaces by type.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <hardware_interface/internal/resource_manager.h>
#include <hardware_interface/joint_command_interface.h>
#include <hardware_interface/joint_state_interface.h>
#include <hardware_interface/robot_hw.h>

#include <kestrel_controllers/scaled_joint_command_interface.h>
#include <kestrel_controllers/speed_scaling_interface.h>

#include "warning_log.h"

using hardware_interface::JointStateHandle;
using namespace kestrel_controllers;

namespace
{
using Names = std::vector<std::string>;

/// Storage behind handles; the speed scaling comes in two slots so that a replacement can be told apart.
struct Storage
{
  // One state and one command serve any number of handles. Slot 0 holds 0.25 and slot 1 holds
  // 0.75, so the value read back tells which handle was used.
  double state = 0.0;
  double command = 0.0;
  double scaling[2] = { 0.25, 0.75 };
};

/// How each interface's handles are made and read back.
template <class Interface>
struct Kind;

template <>
struct Kind<ScaledJointCommandInterface>
{
  using Handle = ScaledJointHandle;
  // Spelled out rather than derived from the type, so a renamed class or namespace fails the
  // tests.
  static constexpr const char* type_name = "kestrel_controllers::ScaledJointCommandInterface";

  static Handle make(Storage& s, const std::string& name, int slot)
  {
    return ScaledJointHandle(JointStateHandle(name, &s.state, &s.state, &s.state), &s.command, &s.scaling[slot]);
  }

  static double scalingOf(const Handle& handle)
  {
    return handle.getScalingFactor();
  }
};

template <>
struct Kind<ScaledPositionJointInterface> : Kind<ScaledJointCommandInterface>
{
  // Hides the inherited name; the handle type and both functions come from the base unchanged.
  static constexpr const char* type_name = "kestrel_controllers::ScaledPositionJointInterface";
};

template <>
struct Kind<SpeedScalingInterface>
{
  using Handle = SpeedScalingHandle;
  static constexpr const char* type_name = "kestrel_controllers::SpeedScalingInterface";

  static Handle make(Storage& s, const std::string& name, int slot)
  {
    return SpeedScalingHandle(name, &s.scaling[slot]);
  }

  static double scalingOf(const Handle& handle)
  {
    // This handle returns a pointer where the scaled joint handle returns the value, hence the
    // dereference.
    return *handle.getScalingFactor();
  }
};

template <class Interface>
class Registration : public ::testing::Test
{
};
using Interfaces = ::testing::Types<ScaledJointCommandInterface, ScaledPositionJointInterface, SpeedScalingInterface>;
// Runs each TYPED_TEST below once per listed interface; a further interface needs an entry in the
// list and a Kind.
TYPED_TEST_SUITE(Registration, Interfaces);

TYPED_TEST(Registration, ASecondHandleOfANameReplacesTheFirstWithAWarning)
{
  using K = Kind<TypeParam>;
  Storage storage;
  TypeParam iface;
  // Registers through ros_control's own base class, as generic code that knows nothing but the
  // handle type would.
  hardware_interface::ResourceManager<typename K::Handle>& manager = iface;
  // Exists before the first registration, so that the empty log further down covers both
  // first-time registrations.
  WarningLog log;
  manager.registerHandle(K::make(storage, "wrist", 0));
  manager.registerHandle(K::make(storage, "elbow", 0));
  EXPECT_TRUE(log.messages.empty());
  manager.registerHandle(K::make(storage, "elbow", 1));

  EXPECT_EQ(Names{ "Replacing previously registered handle 'elbow' in '" + std::string(K::type_name) + "'." },
            log.messages);
  // Names come back sorted, and elbow appears once, so the second handle took the place of the
  // first.
  EXPECT_EQ((Names{ "elbow", "wrist" }), iface.getNames());
  // 0.75 comes from slot 1, the replacement; wrist still reads slot 0 and was not disturbed.
  EXPECT_EQ(0.75, K::scalingOf(iface.getHandle("elbow")));
  EXPECT_EQ(0.25, K::scalingOf(iface.getHandle("wrist")));
}

TYPED_TEST(Registration, TheRobotFilesTheInterfaceUnderItsTypeWithTheHandlesOfThatMoment)
{
  using K = Kind<TypeParam>;
  Storage storage;
  TypeParam iface;
  iface.registerHandle(K::make(storage, "speed_scaling_factor", 0));
  hardware_interface::RobotHW robot;
  robot.registerInterface(&iface);
  // Registered after the robot took the interface. The robot copied the resource names at that
  // time, so "late" is missing from its list, yet it is found through the interface pointer, which
  // is shared.
  iface.registerHandle(K::make(storage, "late", 1));

  EXPECT_EQ(Names{ K::type_name }, robot.getNames());
  EXPECT_EQ(&iface, robot.get<TypeParam>());
  EXPECT_EQ(Names{ "speed_scaling_factor" }, robot.getInterfaceResources(K::type_name));
  EXPECT_EQ(0.75, K::scalingOf(robot.get<TypeParam>()->getHandle("late")));
}

// RobotHW looks an interface up by its exact type name, so a related type does not stand in for
// another. A controller asking for the plain interface therefore never gets the scaled one by
// accident.
TEST(Registration, ThePlainAndTheScaledPositionInterfaceAreDifferentInterfaces)
{
  ScaledPositionJointInterface scaled;
  hardware_interface::RobotHW robot;
  robot.registerInterface(&scaled);
  EXPECT_EQ(nullptr, robot.get<hardware_interface::PositionJointInterface>());
  EXPECT_EQ(nullptr, robot.get<ScaledJointCommandInterface>());
  EXPECT_EQ(&scaled, robot.get<ScaledPositionJointInterface>());
}

}  // namespace
