/*
 * Checks which handle type each interface manages and whether handing out a handle claims its
 * resource. The handle types are settled at compile time by the assertions at the top. The claims
 * are checked at run time: a table pairs each interface type with the claims expected, and
 * claimedByGet() registers one handle, fetches it and reports what was claimed. Every handle in
 * the table is named "elbow" and points into one Storage, so a single expected set serves all
 * claiming interfaces.
 */
#include <functional>
#include <set>
#include <string>
#include <type_traits>

#include <gtest/gtest.h>

#include <hardware_interface/actuator_command_interface.h>
#include <hardware_interface/actuator_state_interface.h>
#include <hardware_interface/imu_sensor_interface.h>
#include <hardware_interface/joint_command_interface.h>
#include <hardware_interface/joint_mode_interface.h>
#include <hardware_interface/joint_state_interface.h>
#include <hardware_interface/posvel_command_interface.h>
#include <hardware_interface/posvelacc_command_interface.h>

using namespace hardware_interface;

namespace
{
// A mismatch stops the build. Code written for any interface can name its handle through
// ResourceHandleType, as claimedByGet() does below.
static_assert(std::is_same<JointStateInterface::ResourceHandleType, JointStateHandle>::value, "");
static_assert(std::is_same<PositionJointInterface::ResourceHandleType, JointHandle>::value, "");
static_assert(std::is_same<VelocityJointInterface::ResourceHandleType, JointHandle>::value, "");
static_assert(std::is_same<EffortJointInterface::ResourceHandleType, JointHandle>::value, "");
static_assert(std::is_same<PosVelJointInterface::ResourceHandleType, PosVelJointHandle>::value, "");
static_assert(std::is_same<PosVelAccJointInterface::ResourceHandleType, PosVelAccJointHandle>::value, "");
static_assert(std::is_same<JointModeInterface::ResourceHandleType, JointModeHandle>::value, "");
static_assert(std::is_same<ActuatorStateInterface::ResourceHandleType, ActuatorStateHandle>::value, "");
static_assert(std::is_same<PositionActuatorInterface::ResourceHandleType, ActuatorHandle>::value, "");
static_assert(std::is_same<VelocityActuatorInterface::ResourceHandleType, ActuatorHandle>::value, "");
static_assert(std::is_same<EffortActuatorInterface::ResourceHandleType, ActuatorHandle>::value, "");
static_assert(std::is_same<ImuSensorInterface::ResourceHandleType, ImuSensorHandle>::value, "");

/// Storage behind every kind of handle.
struct Storage
{
  // Stands in for every state and command quantity, since these tests look at names and claims and
  // not at numbers.
  double value = 0.0;
  // Kept apart from value because a JointModeHandle points at a JointCommandModes, not at a
  // double.
  JointCommandModes mode = JointCommandModes::NOMODE;

  JointStateHandle joint() const
  {
    return JointStateHandle("elbow", &value, &value, &value);
  }

  ActuatorStateHandle actuator() const
  {
    return ActuatorStateHandle("elbow", &value, &value, &value);
  }
};

/// What getHandle("elbow") claims on an interface of type Interface that holds handle.
template <class Interface>
std::set<std::string> claimedByGet(const typename Interface::ResourceHandleType& handle)
{
  // A new interface for each call starts without claims, so no case can affect the next.
  Interface iface;
  iface.registerHandle(handle);
  // This look-up is the step that may claim; registering alone is not what the table tests.
  EXPECT_EQ("elbow", iface.getHandle("elbow").getName());
  // Returned by value because the interface is destroyed when the function ends.
  return iface.getClaims();
}

TEST(Interfaces, JointCommandInterfacesClaimWhatTheyHandOutAndOthersDoNot)
{
  Storage s;
  double* const v = &s.value;
  const std::set<std::string> elbow{ "elbow" };
  const std::set<std::string> none;
  struct Case
  {
    std::string what;
    // Hides the interface type, so that cases built from different template instances fit in one
    // array. The call runs only when the loop below invokes it.
    std::function<std::set<std::string>()> claims;
    std::set<std::string> expected;
  };
  // The lambdas capture by reference, so s and v must stay alive until the loop has run. Joint
  // commands and the joint mode expect a claim, while states, the IMU and all actuator commands
  // expect none.
  const Case cases[] = {
    { "joint state", [&] { return claimedByGet<JointStateInterface>(s.joint()); }, none },
    { "joint position", [&] { return claimedByGet<PositionJointInterface>(JointHandle(s.joint(), v)); }, elbow },
    { "joint velocity", [&] { return claimedByGet<VelocityJointInterface>(JointHandle(s.joint(), v)); }, elbow },
    { "joint effort", [&] { return claimedByGet<EffortJointInterface>(JointHandle(s.joint(), v)); }, elbow },
    { "posvel", [&] { return claimedByGet<PosVelJointInterface>(PosVelJointHandle(s.joint(), v, v)); }, elbow },
    { "posvelacc",
      [&] { return claimedByGet<PosVelAccJointInterface>(PosVelAccJointHandle(s.joint(), v, v, v)); }, elbow },
    { "joint mode", [&] { return claimedByGet<JointModeInterface>(JointModeHandle("elbow", &s.mode)); }, elbow },
    { "actuator state", [&] { return claimedByGet<ActuatorStateInterface>(s.actuator()); }, none },
    { "actuator position, which claims nothing as in ros_control",
      [&] { return claimedByGet<PositionActuatorInterface>(ActuatorHandle(s.actuator(), v)); }, none },
    { "actuator velocity, which claims nothing as in ros_control",
      [&] { return claimedByGet<VelocityActuatorInterface>(ActuatorHandle(s.actuator(), v)); }, none },
    { "actuator effort, which claims nothing as in ros_control",
      [&] { return claimedByGet<EffortActuatorInterface>(ActuatorHandle(s.actuator(), v)); }, none },
    { "imu", [&] { return claimedByGet<ImuSensorInterface>(ImuSensorHandle("elbow", "base", v, v, v, v, v, v)); },
      none },
  };
  for (const Case& c : cases)
  {
    // The label tells which row failed, and the loop carries on with the remaining rows.
    EXPECT_EQ(c.expected, c.claims()) << c.what;
  }
}

TEST(Interfaces, AnUnknownNameIsAHardwareInterfaceError)
{
  // Both interfaces stay empty, so any name is unknown to them. One kind claims on success and the
  // other does not, which covers the failure on both paths.
  PosVelAccJointInterface posvelacc;
  ImuSensorInterface imu;
  EXPECT_THROW(posvelacc.getHandle("elbow"), HardwareInterfaceException);
  EXPECT_THROW(imu.getHandle("elbow"), HardwareInterfaceException);
  // Checked on the claiming interface only, because the IMU interface would have no claims even
  // after a successful look-up.
  EXPECT_TRUE(posvelacc.getClaims().empty()) << "a failed look-up claims nothing";
}

}  // namespace
