/*
 * Exercises the handle types against plain local variables: whether a constructor refuses a null
 * pointer and with which exact text, and whether a built handle reads and writes the caller's
 * storage rather than a value of its own. The refusal tests are tables whose rows go through
 * errorOf(), which turns a thrown exception into a string, with "" standing for success. The other
 * tests build handles from addresses of locals and then compare either values or addresses.
 * Handles hold bare pointers, so the locals are declared first and outlive them.
 */
#include <functional>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include <hardware_interface/actuator_command_interface.h>
#include <hardware_interface/actuator_state_interface.h>
#include <hardware_interface/force_torque_sensor_interface.h>
#include <hardware_interface/imu_sensor_interface.h>
#include <hardware_interface/joint_command_interface.h>
#include <hardware_interface/joint_mode_interface.h>
#include <hardware_interface/joint_state_interface.h>
#include <hardware_interface/posvel_command_interface.h>
#include <hardware_interface/posvelacc_command_interface.h>

using namespace hardware_interface;

namespace
{
/// The message of the HardwareInterfaceException that build throws, or "" if it throws none.
std::string errorOf(const std::function<void()>& build)
{
  // Only HardwareInterfaceException is turned into text. An exception of another type leaves this
  // function and fails the calling test instead of passing for a refusal.
  try
  {
    build();
  }
  catch (const HardwareInterfaceException& e)
  {
    return e.what();
  }
  // Reached only when build() returned normally, so a table row expecting "" demands that the
  // handle can be built.
  return "";
}

TEST(StateHandles, RejectNullDataNamingTheFirstMissingQuantity)
{
  // One variable can serve as position, velocity and effort because these constructors are tested
  // only for null pointers and the value plays no part.
  const double value = 0.0;
  struct Case
  {
    const double* pos;
    const double* vel;
    const double* eff;
    std::string error;
  };
  // The rows with several nulls pin the order of the checks, which is position, velocity, effort.
  // With { &value, nullptr, nullptr } the position passes and the velocity check throws before
  // effort is looked at, so the message names Velocity alone.
  const Case cases[] = {
    { &value, &value, &value, "" },
    { nullptr, &value, &value, "Cannot create handle 'elbow'. Position data pointer is null." },
    { &value, nullptr, &value, "Cannot create handle 'elbow'. Velocity data pointer is null." },
    { &value, &value, nullptr, "Cannot create handle 'elbow'. Effort data pointer is null." },
    { &value, nullptr, nullptr, "Cannot create handle 'elbow'. Velocity data pointer is null." },
    { nullptr, nullptr, nullptr, "Cannot create handle 'elbow'. Position data pointer is null." },
  };
  for (const Case& c : cases)
  {
    // The message holds the handle's name and the quantity but not the handle's type, so one
    // expected text serves both types and the streamed suffix tells which of them failed.
    EXPECT_EQ(c.error, errorOf([&] { JointStateHandle("elbow", c.pos, c.vel, c.eff); })) << "joint";
    EXPECT_EQ(c.error, errorOf([&] { ActuatorStateHandle("elbow", c.pos, c.vel, c.eff); })) << "actuator";
  }
}

TEST(JointStateHandle, AbsolutePositionAndTorqueSensorAreThereOnlyWhenGiven)
{
  // The five values differ, so a getter that read the wrong pointer would show up. They are passed
  // through without arithmetic, which is why exact comparison of doubles is fine here.
  double pos = 0.5, vel = 0.25, eff = 2.0, absolute = 6.5, torque = -1.5;
  const JointStateHandle plain("elbow", &pos, &vel, &eff);
  const JointStateHandle with_absolute("elbow", &pos, &vel, &eff, &absolute);
  const JointStateHandle with_both("elbow", &pos, &vel, &eff, &absolute, &torque);
  EXPECT_FALSE(plain.hasAbsolutePosition());
  EXPECT_FALSE(plain.hasTorqueSensor());
  // The four-argument constructor leaves both optional pointers null. The value getters turn that
  // into an exception, while the Ptr getters simply return the null, so a caller can test either
  // way.
  EXPECT_THROW(plain.getAbsolutePosition(), std::runtime_error);
  EXPECT_THROW(plain.getTorqueSensor(), std::runtime_error);
  EXPECT_EQ(nullptr, plain.getAbsolutePositionPtr());
  EXPECT_EQ(6.5, with_absolute.getAbsolutePosition());
  EXPECT_FALSE(with_absolute.hasTorqueSensor());
  EXPECT_EQ(-1.5, with_both.getTorqueSensor());
  EXPECT_EQ(&torque, with_both.getTorqueSensorPtr());
  EXPECT_EQ(0.5, with_both.getPosition());

  // Leaving the absolute position out is allowed, but passing nullptr for it is not: the fifth
  // argument selects the constructor that requires this pointer.
  EXPECT_EQ("Cannot create handle 'elbow'. Absolute data pointer is null.",
            errorOf([&] { JointStateHandle("elbow", &pos, &vel, &eff, nullptr); }));
  // The six-argument constructor first delegates to the five-argument one, so a valid absolute
  // position is needed here to get as far as the torque sensor check.
  EXPECT_EQ("Cannot create handle 'elbow'. Torque sensor data pointer is null.",
            errorOf([&] { JointStateHandle("elbow", &pos, &vel, &eff, &absolute, nullptr); }));
}

TEST(CommandHandles, RejectNullCommandStorageNamingIt)
{
  // Not const, unlike the value in the state handle test, because command storage is taken as
  // double*.
  double value = 0.0;
  const JointStateHandle joint("wrist", &value, &value, &value);
  const ActuatorStateHandle actuator("wrist", &value, &value, &value);
  JointCommandModes mode = JointCommandModes::NOMODE;
  struct Case
  {
    std::string what;
    std::function<void()> build;
    std::string error;
  };
  // Each error holds only the ending of the message. The posvelacc rows cover both levels of
  // construction: a null position is refused by the PosVelJointHandle base before acceleration is
  // checked, and a null acceleration by the derived constructor.
  const Case cases[] = {
    { "joint", [&] { JointHandle(joint, nullptr); }, "Command data pointer is null." },
    { "actuator", [&] { ActuatorHandle(actuator, nullptr); }, "Command data pointer is null." },
    { "posvel, all there", [&] { PosVelJointHandle(joint, &value, &value); }, "" },
    { "posvel, no position", [&] { PosVelJointHandle(joint, nullptr, &value); },
      "Command position data pointer is null." },
    { "posvel, no velocity", [&] { PosVelJointHandle(joint, &value, nullptr); },
      "Command velocity data pointer is null." },
    { "posvelacc, all there", [&] { PosVelAccJointHandle(joint, &value, &value, &value); }, "" },
    { "posvelacc, no position", [&] { PosVelAccJointHandle(joint, nullptr, &value, &value); },
      "Command position data pointer is null." },
    { "posvelacc, no acceleration", [&] { PosVelAccJointHandle(joint, &value, &value, nullptr); },
      "Command acceleration data pointer is null." },
    { "mode, there", [&] { JointModeHandle("wrist", &mode); }, "" },
    { "mode, missing", [&] { JointModeHandle("wrist", nullptr); }, "Mode data pointer is null." },
  };
  for (const Case& c : cases)
  {
    // The common prefix is added only for rows that expect an error, since errorOf() gives a bare
    // "" on success. "Mode data pointer is null." thus becomes "Cannot create handle 'wrist'. Mode
    // data pointer is null."
    EXPECT_EQ(c.error.empty() ? "" : "Cannot create handle 'wrist'. " + c.error, errorOf(c.build)) << c.what;
  }
}

TEST(PosVelAccJointHandle, WritesEachCommandToItsOwnStorage)
{
  double pos = 0.5, vel = 0.25, eff = 2.0;
  double cmd[3] = { 0.0, 0.0, 0.0 };
  // The temporary state handle is copied into the new handle's base, so it may vanish after this
  // statement; pos, vel, eff and cmd may not.
  PosVelAccJointHandle handle(JointStateHandle("elbow", &pos, &vel, &eff), &cmd[0], &cmd[1], &cmd[2]);
  handle.setCommand(1.0, 2.0, 3.0);
  EXPECT_EQ(1.0, cmd[0]);
  EXPECT_EQ(2.0, cmd[1]);
  EXPECT_EQ(3.0, cmd[2]);
  // The base reference is needed to reach the two-argument setCommand(): the three-argument one in
  // PosVelAccJointHandle hides it by name, so calling it on handle with two values would not
  // compile.
  PosVelJointHandle& posvel = handle;
  posvel.setCommand(-1.0, -2.0);
  EXPECT_EQ(-1.0, handle.getCommandPosition());
  EXPECT_EQ(-2.0, handle.getCommandVelocity());
  EXPECT_EQ(3.0, handle.getCommandAcceleration()) << "a position-velocity command leaves the acceleration";
  // Changes the middle slot only, taking cmd from { -1, -2, 3 } to { -1, 4, 3 }.
  handle.setCommandVelocity(4.0);
  EXPECT_EQ(-1.0, cmd[0]);
  EXPECT_EQ(4.0, cmd[1]);
  EXPECT_EQ(0.5, handle.getPosition());
}

TEST(ActuatorHandle, ReachesItsStorageThroughValuesAndPointers)
{
  double pos = 0.5, vel = 0.25, eff = 2.0, cmd = 0.0;
  ActuatorHandle handle(ActuatorStateHandle("motor", &pos, &vel, &eff), &cmd);
  handle.setCommand(1.5);
  EXPECT_EQ(1.5, cmd);
  // Equal values could also come from a copy. Comparing addresses shows that the handle gives out
  // the caller's own variables, and that the three state pointers are not swapped.
  EXPECT_EQ(&cmd, handle.getCommandPtr());
  EXPECT_EQ(&pos, handle.getPositionPtr());
  EXPECT_EQ(&vel, handle.getVelocityPtr());
  EXPECT_EQ(&eff, handle.getEffortPtr());
  EXPECT_EQ(2.0, handle.getEffort());
}

TEST(JointModeHandle, SetsTheModeAndNamesIt)
{
  // Starts in a mode other than the one set below, so that the write can be seen.
  JointCommandModes mode = JointCommandModes::NOMODE;
  JointModeHandle handle("elbow", &mode);
  handle.setMode(JointCommandModes::MODE_VELOCITY);
  EXPECT_EQ(JointCommandModes::MODE_VELOCITY, mode);
  // getMode() returns the enumerator's number, and MODE_VELOCITY is 1.
  EXPECT_EQ(1, handle.getMode());
  EXPECT_EQ("elbow", handle.getName());
  EXPECT_EQ("velocity", handle.getModeName(JointCommandModes::MODE_VELOCITY));
  // getModeName() names its argument and ignores the stored mode, which is still MODE_VELOCITY
  // here.
  EXPECT_EQ("emergency_stop", handle.getModeName(JointCommandModes::EMERGENCY_STOP));
}

TEST(ImuSensorHandle, HandsOutItsStorageAndAllowsMissingQuantities)
{
  double orientation[4] = { 0.0, 0.0, 0.0, 1.0 };
  double angular_velocity[3] = { 0.1, 0.2, 0.3 };
  ImuSensorHandle::Data data;
  EXPECT_EQ(nullptr, data.orientation) << "a quantity is missing until set";
  data.name = "imu";
  data.frame_id = "base";
  data.orientation = orientation;
  data.angular_velocity = angular_velocity;
  const ImuSensorHandle from_data(data);
  // The null arguments stand for the quantities that data leaves unset, so both ways of building
  // must give equal answers in the loop.
  const ImuSensorHandle from_pointers("imu", "base", orientation, nullptr, angular_velocity, nullptr, nullptr,
                                      nullptr);
  // The braced list holds copies of the two handles, so the loop also shows that a copy still
  // gives out the original arrays.
  for (const ImuSensorHandle& handle : { from_data, from_pointers })
  {
    EXPECT_EQ("imu", handle.getName());
    EXPECT_EQ("base", handle.getFrameId());
    // Arrays decay to pointers in this comparison, so it checks the address and not the four
    // numbers.
    EXPECT_EQ(orientation, handle.getOrientation());
    EXPECT_EQ(angular_velocity, handle.getAngularVelocity());
    EXPECT_EQ(nullptr, handle.getOrientationCovariance());
    EXPECT_EQ(nullptr, handle.getAngularVelocityCovariance());
    EXPECT_EQ(nullptr, handle.getLinearAcceleration());
    EXPECT_EQ(nullptr, handle.getLinearAccelerationCovariance());
  }
  EXPECT_EQ("", ImuSensorHandle().getName());
}

TEST(JointHandle, CopiesReachTheSameStorage)
{
  double pos = 0.5, vel = 0.25, eff = 2.0, cmd = 0.0;
  // Being const, this handle cannot call setCommand(); the write has to go through the copy, yet
  // getCommand() on this one must see it.
  const JointHandle handle(JointStateHandle("elbow", &pos, &vel, &eff), &cmd);
  JointHandle copy = handle;
  copy.setCommand(1.5);
  // Changed after both handles exist: reading -0.5 below shows that the position is fetched at the
  // call and not stored when the handle is built.
  pos = -0.5;
  EXPECT_EQ(1.5, cmd);
  EXPECT_EQ(1.5, handle.getCommand());
  EXPECT_EQ(-0.5, handle.getPosition());
  EXPECT_EQ(0.25, copy.getVelocity());
  EXPECT_EQ(2.0, copy.getEffort());
  EXPECT_EQ("elbow", copy.getName());
}

TEST(ForceTorqueSensorHandle, HandsOutItsArraysAndFrame)
{
  const double force[3] = { 1.0, 2.0, 3.0 };
  const double torque[3] = { 4.0, 5.0, 6.0 };
  const hardware_interface::ForceTorqueSensorHandle handle("wrench", "tool0", force, torque);
  EXPECT_EQ("wrench", handle.getName());
  EXPECT_EQ("tool0", handle.getFrameId());
  // Compares addresses, so force and torque must come back as the very arrays passed in and in the
  // right order.
  EXPECT_EQ(force, handle.getForce());
  EXPECT_EQ(torque, handle.getTorque());
}

}  // namespace
