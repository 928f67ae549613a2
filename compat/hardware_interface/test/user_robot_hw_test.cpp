// A robot and a controller manager's view of it, written only against what the real ros_control
// packages offer, the way their users write them: this file must build unchanged against either.
#include <list>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <ros/ros.h>

#include <hardware_interface/controller_info.h>
#include <hardware_interface/force_torque_sensor_interface.h>
#include <hardware_interface/joint_command_interface.h>
#include <hardware_interface/joint_state_interface.h>
#include <hardware_interface/robot_hw.h>

namespace
{
// A joint's index here is also its index in the arm's two-element arrays, so adding a name means
// enlarging those arrays too.
const std::vector<std::string> kJoints = { "shoulder", "elbow" };

/// A simulated two-joint arm that takes position or velocity commands.
class TwoJointArm : public hardware_interface::RobotHW
{
public:
  // The handles store addresses of this object's arrays, so a copied arm would have handles that
  // still point at the original.
  TwoJointArm()
  {
    for (std::size_t i = 0; i < kJoints.size(); ++i)
    {
      hardware_interface::JointStateHandle state_handle(kJoints[i], &pos_[i], &vel_[i], &eff_[i]);
      joint_state_interface_.registerHandle(state_handle);

      // A command handle is built on a state handle, so the state must be registered before it can
      // be fetched back here. The velocity handle below uses the local state handle instead; both
      // refer to the same storage.
      hardware_interface::JointHandle position_handle(joint_state_interface_.getHandle(kJoints[i]),
                                                      &position_cmd_[i]);
      position_interface_.registerHandle(position_handle);
      // Velocity commands have their own array, so a controller on one interface does not
      // overwrite the other's commands.
      velocity_interface_.registerHandle(hardware_interface::JointHandle(state_handle, &velocity_cmd_[i]));
    }
    ft_interface_.registerHandle(hardware_interface::ForceTorqueSensorHandle("wrench", "tool0", force_, torque_));

    // The interfaces are passed by address and are members, so they last as long as the arm. These
    // are the objects that get returns.
    registerInterface(&joint_state_interface_);
    registerInterface(&position_interface_);
    registerInterface(&velocity_interface_);
    registerInterface(&ft_interface_);
  }

  bool init(ros::NodeHandle& /*root_nh*/, ros::NodeHandle& robot_hw_nh) override
  {
    // If the parameter is missing this returns false and the offset keeps its default.
    return robot_hw_nh.getParam("force_offset", force_offset_);
  }

  void doSwitch(const std::list<hardware_interface::ControllerInfo>& start_list,
                const std::list<hardware_interface::ControllerInfo>& stop_list) override
  {
    // Stops come before starts. When one velocity controller replaces another, the stop clears the
    // mode and the start sets it again; the other way round, the arm would end up with no mode.
    for (const hardware_interface::ControllerInfo& controller : stop_list)
    {
      for (const hardware_interface::InterfaceResources& claimed : controller.claimed_resources)
      {
        if (claimed.hardware_interface == mode_)
        {
          mode_.clear();
        }
      }
    }
    for (const hardware_interface::ControllerInfo& controller : start_list)
    {
      for (const hardware_interface::InterfaceResources& claimed : controller.claimed_resources)
      {
        // A reader lists its interface with no resources and must not change the mode. If several
        // entries hold resources, the last one decides.
        if (!claimed.resources.empty())
        {
          mode_ = claimed.hardware_interface;
        }
      }
    }
  }

  void read(const ros::Time& /*time*/, const ros::Duration& period) override
  {
    for (std::size_t i = 0; i < kJoints.size(); ++i)
    {
      // Moves each joint at the velocity set by the latest write, so the loop has to write before
      // it reads for a new command to show.
      pos_[i] += vel_[i] * period.toSec();
    }
    force_[2] = force_offset_;
  }

  void write(const ros::Time& /*time*/, const ros::Duration& period) override
  {
    for (std::size_t i = 0; i < kJoints.size(); ++i)
    {
      if (mode_ == "hardware_interface::PositionJointInterface")
      {
        // Picks the velocity that reaches the target in one period, provided read then uses the
        // same period. The period must not be zero.
        vel_[i] = (position_cmd_[i] - pos_[i]) / period.toSec();
      }
      else if (mode_ == "hardware_interface::VelocityJointInterface")
      {
        vel_[i] = velocity_cmd_[i];
      }
      else
      {
        // With no mode set the joints stand still.
        vel_[i] = 0.0;
      }
    }
  }

private:
  hardware_interface::JointStateInterface joint_state_interface_;
  hardware_interface::PositionJointInterface position_interface_;
  hardware_interface::VelocityJointInterface velocity_interface_;
  hardware_interface::ForceTorqueSensorInterface ft_interface_;
  double pos_[2] = { 0.0, 0.0 };
  double vel_[2] = { 0.0, 0.0 };
  double eff_[2] = { 0.0, 0.0 };
  double position_cmd_[2] = { 0.0, 0.0 };
  double velocity_cmd_[2] = { 0.0, 0.0 };
  double force_[3] = { 0.0, 0.0, 0.0 };
  double torque_[3] = { 0.0, 0.0, 0.0 };
  double force_offset_ = 9.81;
  // Type name of the interface in control, shared by both joints; empty while none is. It is
  // compared with the names that loadController records.
  std::string mode_;
};

/// What a controller manager learns while it sets up a controller that takes joints from Interface.
template <class Interface>
hardware_interface::ControllerInfo loadController(hardware_interface::RobotHW& robot, const std::string& name,
                                                  const std::vector<std::string>& joints)
{
  Interface* iface = robot.get<Interface>();
  EXPECT_NE(nullptr, iface);
  // Drops claims left by earlier fetches, which would otherwise be credited to this controller.
  iface->clearClaims();
  for (const std::string& joint : joints)
  {
    // The handle is discarded; the call matters for the claim it records.
    iface->getHandle(joint);
  }
  hardware_interface::ControllerInfo info;
  info.name = name;
  info.type = "test_controllers/Dummy";
  // The claims have to be read before the clearing below. The type name recorded here is the one
  // doSwitch stores as the mode.
  info.claimed_resources.push_back(
      hardware_interface::InterfaceResources(hardware_interface::internal::demangledTypeName<Interface>(),
                                             iface->getClaims()));
  iface->clearClaims();
  return info;
}

TEST(UserRobotHW, OffersItsInterfacesWithTheirJoints)
{
  TwoJointArm arm;
  EXPECT_EQ((std::vector<std::string>{ "hardware_interface::ForceTorqueSensorInterface",
                                       "hardware_interface::JointStateInterface",
                                       "hardware_interface::PositionJointInterface",
                                       "hardware_interface::VelocityJointInterface" }),
            arm.getNames());
  // The joints come back sorted, although "shoulder" was registered first.
  EXPECT_EQ((std::vector<std::string>{ "elbow", "shoulder" }),
            arm.getInterfaceResources("hardware_interface::VelocityJointInterface"));
  EXPECT_EQ(nullptr, arm.get<hardware_interface::EffortJointInterface>());
  EXPECT_THROW(arm.get<hardware_interface::PositionJointInterface>()->getHandle("wrist"),
               hardware_interface::HardwareInterfaceException);
}

TEST(UserRobotHW, ControllersThatShareAJointConflict)
{
  using hardware_interface::JointStateInterface;
  using hardware_interface::PositionJointInterface;
  using hardware_interface::VelocityJointInterface;
  TwoJointArm arm;
  const auto position = loadController<PositionJointInterface>(arm, "position", { "shoulder" });
  const auto velocity = loadController<VelocityJointInterface>(arm, "velocity", { "shoulder", "elbow" });
  const auto elbow_only = loadController<VelocityJointInterface>(arm, "elbow_only", { "elbow" });
  const auto reader = loadController<JointStateInterface>(arm, "reader", kJoints);

  // Both claim "shoulder", through different interfaces.
  EXPECT_TRUE(arm.checkForConflict({ position, velocity }));
  // "shoulder" and "elbow" do not overlap, and the reader claims nothing although it fetched both
  // joints.
  EXPECT_FALSE(arm.checkForConflict({ position, elbow_only, reader }));
  EXPECT_TRUE(arm.prepareSwitch({ position, elbow_only }, {}));
}

TEST(UserRobotHW, MovesAsTheStartedControllerCommands)
{
  TwoJointArm arm;
  const auto velocity = loadController<hardware_interface::VelocityJointInterface>(arm, "velocity", kJoints);
  const auto position = loadController<hardware_interface::PositionJointInterface>(arm, "position", kJoints);
  // Fetched after loadController, so the claims made here are not part of the controller
  // descriptions above.
  hardware_interface::JointHandle elbow_velocity =
      arm.get<hardware_interface::VelocityJointInterface>()->getHandle("elbow");
  hardware_interface::JointHandle elbow_position =
      arm.get<hardware_interface::PositionJointInterface>()->getHandle("elbow");
  const hardware_interface::JointStateHandle elbow =
      arm.get<hardware_interface::JointStateInterface>()->getHandle("elbow");
  const hardware_interface::ForceTorqueSensorHandle wrench =
      arm.get<hardware_interface::ForceTorqueSensorInterface>()->getHandle("wrench");
  const ros::Duration period(0.5);
  const ros::Time time(1.0);

  arm.doSwitch({ velocity }, {});
  elbow_velocity.setCommand(0.2);
  // write turns the command into a velocity of 0.2 and read advances the elbow by 0.2 * 0.5 = 0.1.
  arm.write(time, period);
  arm.read(time, period);
  EXPECT_DOUBLE_EQ(0.1, elbow.getPosition());
  EXPECT_DOUBLE_EQ(0.2, elbow.getVelocity());

  // The next write sets the velocity to (-0.4 - 0.1) / 0.5 = -1.0, and read moves the elbow from
  // 0.1 to -0.4.
  arm.doSwitch({ position }, { velocity });
  elbow_position.setCommand(-0.4);
  arm.write(time, period);
  arm.read(time, period);
  EXPECT_DOUBLE_EQ(-0.4, elbow.getPosition());

  EXPECT_EQ("tool0", wrench.getFrameId());
  // init is not called in this test, so read has copied the default offset into the z force.
  EXPECT_DOUBLE_EQ(9.81, wrench.getForce()[2]);
}

}  // namespace
