// The stock forward command controllers of this package and of its siblings (position_controllers,
// velocity_controllers), as the controller manager finds them: by plug-in name.
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <pluginlib/class_loader.hpp>
#include <ros/ros.h>

#include <controller_interface/controller_base.h>
#include <hardware_interface/joint_command_interface.h>
#include <hardware_interface/robot_hw.h>

namespace
{
using controller_interface::ControllerBase;

/// Joints j1 and j2 at positions 1 and 2 on position, velocity and effort interfaces; every command starts at -1.
class TwoJointRobot : public hardware_interface::RobotHW
{
public:
  TwoJointRobot()
  {
    for (int i = 0; i < 2; ++i)
    {
      const hardware_interface::JointStateHandle joint("j" + std::to_string(i + 1), &position_[i], &zero_, &zero_);
      // The three command handles of a joint share one slot, so commands() shows what a controller
      // wrote whichever interface it went through.
      position_interface_.registerHandle(hardware_interface::JointHandle(joint, &command_[i]));
      velocity_interface_.registerHandle(hardware_interface::JointHandle(joint, &command_[i]));
      effort_interface_.registerHandle(hardware_interface::JointHandle(joint, &command_[i]));
    }
    registerInterface(&position_interface_);
    registerInterface(&velocity_interface_);
    registerInterface(&effort_interface_);
  }

  /// The commands of j1 and j2.
  std::vector<double> commands() const
  {
    return { command_[0], command_[1] };
  }

private:
  // The handles point into these members, so the robot must outlive any controller that uses it.
  double position_[2] = { 1.0, 2.0 };
  double zero_ = 0.0;
  // No holding command in the test is -1, so a slot that still reads -1 belongs to a joint that
  // was never written.
  double command_[2] = { -1.0, -1.0 };
  hardware_interface::PositionJointInterface position_interface_;
  hardware_interface::VelocityJointInterface velocity_interface_;
  hardware_interface::EffortJointInterface effort_interface_;
};

// Takes each controller through set-up, start and one update, then compares its claims and the
// commands that reached the robot with the case's row.
TEST(StockPlugins, EachLoadsByNameClaimsThroughItsInterfaceAndHoldsWhenStarted)
{
  struct Case
  {
    std::string type;
    std::string interface;
    std::set<std::string> claims;
    std::vector<double> held;
  };
  // Single-joint cases claim only j2, so j1 keeps -1. Velocity and effort controllers hold with 0,
  // position controllers at the measured position: j2 stands at 2, which gives { -1, 2 } for the
  // single joint and { 1, 2 } for the group.
  const Case cases[] = {
    { "effort_controllers/JointEffortController", "hardware_interface::EffortJointInterface", { "j2" },
      { -1.0, 0.0 } },
    { "effort_controllers/JointGroupEffortController", "hardware_interface::EffortJointInterface",
      { "j1", "j2" }, { 0.0, 0.0 } },
    { "velocity_controllers/JointVelocityController", "hardware_interface::VelocityJointInterface", { "j2" },
      { -1.0, 0.0 } },
    { "velocity_controllers/JointGroupVelocityController", "hardware_interface::VelocityJointInterface",
      { "j1", "j2" }, { 0.0, 0.0 } },
    { "position_controllers/JointPositionController", "hardware_interface::PositionJointInterface", { "j2" },
      { -1.0, 2.0 } },
    { "position_controllers/JointGroupPositionController", "hardware_interface::PositionJointInterface",
      { "j1", "j2" }, { 1.0, 2.0 } },
  };
  // Declared outside the loop so that it outlives the controllers, whose code is in the libraries
  // it loads.
  pluginlib::ClassLoader<ControllerBase> loader("controller_interface", "controller_interface::ControllerBase");
  ros::NodeHandle root_nh("/plugins_test");
  ros::NodeHandle controller_nh(root_nh, "controller");
  // Both parameters can stay set for all cases: single-joint controllers read "joint" and group
  // controllers read "joints".
  controller_nh.setParam("joint", "j2");
  controller_nh.setParam("joints", std::vector<std::string>{ "j1", "j2" });
  for (const Case& c : cases)
  {
    TwoJointRobot robot;
    const pluginlib::UniquePtr<ControllerBase> controller = loader.createUniqueInstance(c.type);
    ControllerBase::ClaimedResources claims;
    ASSERT_TRUE(controller->initRequest(&robot, root_nh, controller_nh, claims)) << c.type;
    // Ends the test on a wrong count, because the next lines index claims[0].
    ASSERT_EQ(claims.size(), 1u) << c.type;
    EXPECT_EQ(claims[0].hardware_interface, c.interface) << c.type;
    EXPECT_EQ(claims[0].resources, c.claims) << c.type;
    ASSERT_TRUE(controller->startRequest(ros::Time(1.0))) << c.type;
    // Starting only computes the holding command; the joints receive it in this update. Nothing
    // spins callbacks here, so no topic command can replace it.
    controller->updateRequest(ros::Time(1.0), ros::Duration(0.002));
    EXPECT_EQ(robot.commands(), c.held) << c.type;
  }
}

}  // namespace

int main(int argc, char** argv)
{
  testing::InitGoogleTest(&argc, argv);
  // Must run before the test body creates its node handles.
  ros::init(argc, argv, "stock_plugins_test");
  return RUN_ALL_TESTS();
}
