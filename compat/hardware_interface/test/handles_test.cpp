#include <functional>
#include <string>

#include <gtest/gtest.h>

#include <hardware_interface/force_torque_sensor_interface.h>
#include <hardware_interface/joint_command_interface.h>
#include <hardware_interface/joint_state_interface.h>

using hardware_interface::HardwareInterfaceException;
using hardware_interface::JointHandle;
using hardware_interface::JointStateHandle;

namespace
{
/// The message of the HardwareInterfaceException that build throws, or "" if it throws none.
std::string errorOf(const std::function<void()>& build)
{
  try
  {
    build();
  }
  catch (const HardwareInterfaceException& e)
  {
    return e.what();
  }
  return "";
}

TEST(JointStateHandle, RejectsNullDataNamingTheFirstMissingQuantity)
{
  const double value = 0.0;
  struct Case
  {
    const double* pos;
    const double* vel;
    const double* eff;
    std::string error;
  };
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
    EXPECT_EQ(c.error, errorOf([&] { JointStateHandle("elbow", c.pos, c.vel, c.eff); }));
  }
}

TEST(JointHandle, RejectsNullCommand)
{
  const double value = 0.0;
  const JointStateHandle state("wrist", &value, &value, &value);
  EXPECT_EQ("Cannot create handle 'wrist'. Command data pointer is null.",
            errorOf([&] { JointHandle(state, nullptr); }));
}

TEST(JointHandle, CopiesReachTheSameStorage)
{
  double pos = 0.5, vel = 0.25, eff = 2.0, cmd = 0.0;
  const JointHandle handle(JointStateHandle("elbow", &pos, &vel, &eff), &cmd);
  JointHandle copy = handle;
  copy.setCommand(1.5);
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
  EXPECT_EQ(force, handle.getForce());
  EXPECT_EQ(torque, handle.getTorque());
}

}  // namespace
