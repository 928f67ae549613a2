/*
 * Tests the group controller through its plug-in interface: loaded by pluginlib, then driven by
 * init, start, update and stop requests against a simulated robot of three joints. Commands travel
 * over a real ROS topic and reach the controller on the spinner thread that main() starts, while
 * the test thread runs the update cycles. Tests therefore poll with a time limit where a command
 * should take effect and wait a fixed time where it should not.
 */
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <pluginlib/class_loader.hpp>
#include <ros/ros.h>
#include <std_msgs/Float64MultiArray.h>

#include <controller_interface/controller_base.h>
#include <hardware_interface/joint_command_interface.h>
#include <hardware_interface/robot_hw.h>

namespace
{
using controller_interface::ControllerBase;

/// Joints j1, j2, j3 at positions 1, 2, 3 on a position interface; every command starts at -1.
class ThreeJointRobot : public hardware_interface::RobotHW
{
public:
  ThreeJointRobot()
  {
    for (int i = 0; i < 3; ++i)
    {
      // The handles keep pointers into this object's arrays, so the robot has to stay at one
      // address while they are in use; velocity and effort share zero_.
      const hardware_interface::JointStateHandle joint("j" + std::to_string(i + 1), &position_[i], &zero_, &zero_);
      joints_.registerHandle(hardware_interface::JointHandle(joint, &command_[i]));
    }
    registerInterface(&joints_);
  }

  /// The commands of j1, j2, j3.
  std::vector<double> commands() const
  {
    return { command_[0], command_[1], command_[2] };
  }

private:
  double position_[3] = { 1.0, 2.0, 3.0 };
  double zero_ = 0.0;
  // -1 matches no position or command used in the tests, so a joint still at -1 was not commanded.
  double command_[3] = { -1.0, -1.0, -1.0 };
  hardware_interface::PositionJointInterface joints_;
};

class JointGroupPositionControllerTest : public ::testing::Test
{
protected:
  /// The plug-in set up with "joints" (nothing set for an invalid value) and started; nullptr if set-up fails.
  pluginlib::UniquePtr<ControllerBase> makeController(const XmlRpc::XmlRpcValue& joints)
  {
    // The parameter server outlives a test, so a list set earlier would otherwise still be there
    // in the unset case.
    controller_nh_.deleteParam("joints");
    if (joints.valid())
    {
      controller_nh_.setParam("joints", joints);
    }
    pluginlib::UniquePtr<ControllerBase> controller =
        loader_.createUniqueInstance("position_controllers/JointGroupPositionController");
    claims_.clear();
    if (!controller->initRequest(&robot_, root_nh_, controller_nh_, claims_))
    {
      return nullptr;
    }
    controller->startRequest(ros::Time(1.0));
    return controller;
  }

  /// j3 then j1.
  static XmlRpc::XmlRpcValue j3AndJ1()
  {
    XmlRpc::XmlRpcValue joints;
    joints[0] = "j3";
    joints[1] = "j1";
    return joints;
  }

  /// Publishes data on the controller's "command" topic.
  void command(const std::vector<double>& data)
  {
    // A message published before the controller's subscriber connects is lost, hence the wait of
    // up to 100 x 0.05 s = 5 s.
    for (int i = 0; i < 100 && publisher_.getNumSubscribers() == 0; ++i)
    {
      ros::WallDuration(0.05).sleep();
    }
    std_msgs::Float64MultiArray msg;
    msg.data = data;
    publisher_.publish(msg);
  }

  /// Runs update cycles until the robot's commands are expected, for up to `seconds`: a command may take long to
  /// come through on a loaded machine.
  void cycleUntil(ControllerBase& controller, const std::vector<double>& expected, double seconds = 30.0)
  {
    const ros::WallTime give_up = ros::WallTime::now() + ros::WallDuration(seconds);
    while (robot_.commands() != expected && ros::WallTime::now() < give_up)
    {
      controller.updateRequest(ros::Time(2.0), ros::Duration(0.002));
      ros::WallDuration(0.01).sleep();
    }
  }

  /// Runs update cycles for about a second: time for a command that should change nothing to come through. On a
  /// loaded machine it may come later; the check after it is then weaker, never wrong.
  void cycleAWhile(ControllerBase& controller)
  {
    // An empty vector never equals the three commands, so the loop runs its full second.
    cycleUntil(controller, {}, 1.0);
  }

  // Held by the fixture so that it outlives the controllers, which are locals of the tests and
  // whose code comes from the library it loads.
  pluginlib::ClassLoader<ControllerBase> loader_{ "controller_interface", "controller_interface::ControllerBase" };
  ThreeJointRobot robot_;
  ros::NodeHandle root_nh_{ "/position_test" };
  ros::NodeHandle controller_nh_{ root_nh_, "group" };
  ros::Publisher publisher_ = controller_nh_.advertise<std_msgs::Float64MultiArray>("command", 10);
  ControllerBase::ClaimedResources claims_;
};

TEST_F(JointGroupPositionControllerTest, RefusesJointListsItCannotCommand)
{
  XmlRpc::XmlRpcValue empty;
  // setSize() turns the value into a valid array of no elements, unlike a default-constructed one,
  // which leaves the parameter unset.
  empty.setSize(0);
  XmlRpc::XmlRpcValue unknown = j3AndJ1();
  unknown[2] = "j9";
  XmlRpc::XmlRpcValue twice = j3AndJ1();
  twice[2] = "j3";
  for (const XmlRpc::XmlRpcValue& joints : { XmlRpc::XmlRpcValue(), empty, XmlRpc::XmlRpcValue("j1"), unknown, twice })
  {
    EXPECT_EQ(makeController(joints), nullptr) << joints.toXml();
  }
}

TEST_F(JointGroupPositionControllerTest, ClaimsItsJointsAndHoldsThemWhereTheyAreWhenStarted)
{
  const pluginlib::UniquePtr<ControllerBase> controller = makeController(j3AndJ1());
  ASSERT_NE(controller, nullptr);
  ASSERT_EQ(claims_.size(), 1u);
  EXPECT_EQ(claims_[0].hardware_interface, "hardware_interface::PositionJointInterface");
  EXPECT_EQ(claims_[0].resources, (std::set<std::string>{ "j1", "j3" }));
  controller->updateRequest(ros::Time(2.0), ros::Duration(0.002));
  // commands() lists j1, j2, j3 whatever the controller's order; j2 was not claimed and keeps -1.
  EXPECT_EQ(robot_.commands(), (std::vector<double>{ 1.0, -1.0, 3.0 }));
}

TEST_F(JointGroupPositionControllerTest, FollowsGoodCommandsInJointOrderAndKeepsTheLastGoodOne)
{
  const pluginlib::UniquePtr<ControllerBase> controller = makeController(j3AndJ1());
  ASSERT_NE(controller, nullptr);
  command({ 0.3, 0.1 });
  // The first value belongs to j3 and the second to j1, so 0.3, 0.1 reads back as 0.1, -1, 0.3.
  cycleUntil(*controller, { 0.1, -1.0, 0.3 });
  ASSERT_EQ(robot_.commands(), (std::vector<double>{ 0.1, -1.0, 0.3 }));

  // One value too many, one too few, then an array of the right size with NaN first and one with
  // infinity last.
  for (const std::vector<double>& bad : { std::vector<double>{ 0.5, 0.6, 0.7 }, std::vector<double>{ 0.5 },
                                          std::vector<double>{ NAN, 0.5 }, std::vector<double>{ 0.5, INFINITY } })
  {
    command(bad);
    cycleAWhile(*controller);
    EXPECT_EQ(robot_.commands(), (std::vector<double>{ 0.1, -1.0, 0.3 })) << bad.size() << " values";
  }
  command({ 0.5, 0.6 });
  cycleUntil(*controller, { 0.6, -1.0, 0.5 });
  EXPECT_EQ(robot_.commands(), (std::vector<double>{ 0.6, -1.0, 0.5 }));
}

TEST_F(JointGroupPositionControllerTest, ForgetsCommandsThatCameWhileStopped)
{
  const pluginlib::UniquePtr<ControllerBase> controller = makeController(j3AndJ1());
  ASSERT_NE(controller, nullptr);
  ASSERT_TRUE(controller->stopRequest(ros::Time(2.0)));
  command({ 9.0, 9.0 });
  // Gives the spinner thread time to deliver the 9s while the controller is stopped; if the
  // restart kept them, the update below would command 9 instead of the measured positions.
  ros::WallDuration(0.5).sleep();
  ASSERT_TRUE(controller->startRequest(ros::Time(3.0)));
  controller->updateRequest(ros::Time(3.0), ros::Duration(0.002));
  EXPECT_EQ(robot_.commands(), (std::vector<double>{ 1.0, -1.0, 3.0 }));
}

}  // namespace

int main(int argc, char** argv)
{
  testing::InitGoogleTest(&argc, argv);
  ros::init(argc, argv, "position_controllers_test");
  ros::AsyncSpinner spinner(1);
  spinner.start();
  return RUN_ALL_TESTS();
}
