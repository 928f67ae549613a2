/*
 * Checks that the scaled joint handle and the speed-scaling handle are thin views on storage owned
 * elsewhere. Arm holds that storage and makes handles that point into it. The tests construct
 * handles with null pointers, move a joint through the scaled handle, and change the one speed
 * scaling by different routes to see that handles and copies agree.
 */
#include <functional>
#include <string>
#include <type_traits>

#include <gtest/gtest.h>

#include <hardware_interface/joint_command_interface.h>
#include <hardware_interface/joint_state_interface.h>

#include <kestrel_controllers/scaled_joint_command_interface.h>
#include <kestrel_controllers/speed_scaling_interface.h>

using hardware_interface::HardwareInterfaceException;
using hardware_interface::JointStateHandle;
using kestrel_controllers::ScaledJointHandle;
using kestrel_controllers::SpeedScalingHandle;

// The scaled handle brings the virtual table; ros_control's handle stays a plain value.
static_assert(std::is_polymorphic<ScaledJointHandle>::value, "ScaledJointHandle has a virtual destructor");
// A virtual table would change the size of a type that other packages copy by value.
static_assert(!std::is_polymorphic<hardware_interface::JointHandle>::value, "JointHandle has no virtual table");
static_assert(std::is_polymorphic<SpeedScalingHandle>::value, "SpeedScalingHandle has a virtual destructor");

namespace
{
/// Storage of two joints and the one speed scaling that all handles share.
struct Arm
{
  // The handles keep addresses of these members, so an Arm must outlive them and must not be
  // moved.
  double state[2] = { 0.0, 0.0 };
  double command[2] = { 0.0, 0.0 };
  double speed_scaling = 1.0;

  // Position, velocity and effort share one variable, so a single write to state shows in the
  // three readings.
  JointStateHandle stateOf(int joint, const std::string& name) const
  {
    return JointStateHandle(name, &state[joint], &state[joint], &state[joint]);
  }

  // Not const, because the handle receives writable pointers to the command and the speed scaling.
  ScaledJointHandle scaledOf(int joint, const std::string& name)
  {
    return ScaledJointHandle(stateOf(joint, name), &command[joint], &speed_scaling);
  }
};

TEST(ScaledJointHandle, RejectsNullPointersCommandFirst)
{
  Arm arm;
  struct Case
  {
    double* cmd;
    double* scaling;
    std::string error;
  };
  // An empty text stands for a construction that succeeds. With both pointers null the command is
  // the one reported, which fixes the order of the checks.
  const Case cases[] = {
    { &arm.command[0], &arm.speed_scaling, "" },
    { &arm.command[0], nullptr, "Cannot create handle 'elbow'. Scaling factor pointer is null." },
    { nullptr, &arm.speed_scaling, "Cannot create handle 'elbow'. Command data pointer is null." },
    { nullptr, nullptr, "Cannot create handle 'elbow'. Command data pointer is null." },
  };
  for (const Case& c : cases)
  {
    std::string error;
    try
    {
      // The object is discarded at once; what counts is whether its constructor throws.
      ScaledJointHandle(arm.stateOf(0, "elbow"), c.cmd, c.scaling);
    }
    catch (const HardwareInterfaceException& e)
    {
      error = e.what();
    }
    EXPECT_EQ(c.error, error);
  }
}

// Unlike the scaled handle, this one does not check its pointer, so whoever dereferences it has
// to.
TEST(SpeedScalingHandle, AcceptsANullPointerAndHandsItBack)
{
  const SpeedScalingHandle handle("speed_scaling_factor", nullptr);
  EXPECT_EQ("speed_scaling_factor", handle.getName());
  EXPECT_EQ(nullptr, handle.getScalingFactor());
}

TEST(ScaledJointHandle, CarriesTheJointThroughItsBase)
{
  Arm arm;
  ScaledJointHandle elbow = arm.scaledOf(1, "elbow");
  // Set after the handle was made, so the readings below show that it follows the pointer and
  // holds no snapshot.
  arm.state[1] = 0.5;
  elbow.setCommand(-1.25);
  EXPECT_EQ("elbow", elbow.getName());
  EXPECT_EQ(0.5, elbow.getPosition());
  EXPECT_EQ(0.5, elbow.getVelocity());
  EXPECT_EQ(0.5, elbow.getEffort());
  EXPECT_EQ(-1.25, elbow.getCommand());
  EXPECT_EQ(-1.25, arm.command[1]);
  // The other joint's command is untouched: the index picked the right slot.
  EXPECT_EQ(0.0, arm.command[0]);
}

TEST(SpeedScaling, OneValueSeenAtOnceThroughEveryHandleAndCopy)
{
  Arm arm;
  ScaledJointHandle shoulder = arm.scaledOf(0, "shoulder");
  ScaledJointHandle elbow = arm.scaledOf(1, "elbow");
  const ScaledJointHandle shoulder_copy = shoulder;
  // Default construction followed by assignment is tested apart from copy construction, since both
  // must carry the scaling pointer.
  ScaledJointHandle elbow_assigned;
  elbow_assigned = elbow;
  const SpeedScalingHandle scaling("speed_scaling_factor", &arm.speed_scaling);
  const SpeedScalingHandle scaling_copy = scaling;

  // Captures by reference, so each call reads the present values.
  auto expectEverywhere = [&](double expected) {
    EXPECT_EQ(expected, arm.speed_scaling);
    EXPECT_EQ(expected, shoulder.getScalingFactor());
    EXPECT_EQ(expected, elbow.getScalingFactor());
    EXPECT_EQ(expected, shoulder_copy.getScalingFactor());
    EXPECT_EQ(expected, elbow_assigned.getScalingFactor());
    // This handle returns the pointer itself, so addresses are compared; equal addresses imply
    // equal values.
    EXPECT_EQ(&arm.speed_scaling, scaling.getScalingFactor());
    EXPECT_EQ(&arm.speed_scaling, scaling_copy.getScalingFactor());
  };
  expectEverywhere(1.0);
  elbow.setScalingFactor(0.5);
  expectEverywhere(0.5);
  // Written through the assigned handle, which shows that it writes to the shared variable and not
  // to one of its own.
  elbow_assigned.setScalingFactor(0.0);
  expectEverywhere(0.0);
  // Written past the handles, as the owner of the storage would do it.
  arm.speed_scaling = 0.3;
  expectEverywhere(0.3);
}

}  // namespace
