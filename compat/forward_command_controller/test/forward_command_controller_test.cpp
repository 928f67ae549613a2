/*
 * Tests the forward command controllers end to end, against a simulated three-joint robot and over
 * real ROS topics. Each test loads a joint parameter, initialises and starts a controller through
 * the fixture, then compares the robot's command array with exact expected values. Messages arrive
 * on a background spinner thread, while the test thread itself runs the update cycles that bring
 * them to the robot. Parameters, publishers and claims live in the fixture, so a controller has to
 * be set up there before commands are sent to it.
 */
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <ros/ros.h>
#include <std_msgs/Float64.h>
#include <std_msgs/Float64MultiArray.h>

#include <forward_command_controller/forward_command_controller.h>
#include <forward_command_controller/forward_joint_group_command_controller.h>
#include <hardware_interface/joint_command_interface.h>
#include <hardware_interface/robot_hw.h>

namespace
{
using controller_interface::ControllerBase;
using forward_command_controller::ForwardCommandController;
using forward_command_controller::ForwardJointGroupCommandController;
using hardware_interface::EffortJointInterface;
using hardware_interface::PositionJointInterface;
using hardware_interface::VelocityJointInterface;
using Values = std::vector<double>;

/// Joints j1, j2, j3 at positions 1, 2, 3 on position, velocity and effort interfaces that share one command
/// storage per joint; every command starts at -1.
class ThreeJointRobot : public hardware_interface::RobotHW
{
public:
  ThreeJointRobot()
  {
    for (int i = 0; i < 3; ++i)
    {
      // Velocity and effort both read zero_, so only the positions tell the joints apart.
      const hardware_interface::JointStateHandle joint("j" + std::to_string(i + 1), &position_[i], &zero_, &zero_);
      position_interface_.registerHandle(hardware_interface::JointHandle(joint, &command_[i]));
      velocity_interface_.registerHandle(hardware_interface::JointHandle(joint, &command_[i]));
      effort_interface_.registerHandle(hardware_interface::JointHandle(joint, &command_[i]));
    }
    // Registration records an interface's resource names at the time of the call, so the handles
    // have to be in place first.
    registerInterface(&position_interface_);
    registerInterface(&velocity_interface_);
    registerInterface(&effort_interface_);
  }

  /// The commands of j1, j2, j3.
  Values commands() const
  {
    return { command_[0], command_[1], command_[2] };
  }

private:
  double position_[3] = { 1.0, 2.0, 3.0 };
  double zero_ = 0.0;
  // -1 is neither a joint position nor zero, so a joint that no controller has written stays
  // recognisable.
  double command_[3] = { -1.0, -1.0, -1.0 };
  PositionJointInterface position_interface_;
  VelocityJointInterface velocity_interface_;
  EffortJointInterface effort_interface_;
};

class ForwardCommandControllerTest : public ::testing::Test
{
protected:
  /// controller set up with the parameter name ("joint" or "joints") set to value (none for an invalid value),
  /// in a namespace of its own per parameter, and started; false if its set-up fails.
  bool setUp(ControllerBase& controller, const std::string& name, const XmlRpc::XmlRpcValue& value)
  {
    ros::NodeHandle& controller_nh = name == "joint" ? single_nh_ : group_nh_;
    // The parameter server keeps values between calls; without the deletion, a case for a missing
    // parameter would read the previous case's value.
    controller_nh.deleteParam(name);
    if (value.valid())
    {
      controller_nh.setParam(name, value);
    }
    // Leaves only this controller's claims for the test to inspect.
    claims_.clear();
    if (!controller.initRequest(&robot_, root_nh_, controller_nh, claims_))
    {
      return false;
    }
    return controller.startRequest(ros::Time(1.0));
  }

  /// Publishes msg on a controller's "command" topic once it has a subscriber.
  template <class Msg>
  static void command(ros::Publisher& publisher, const Msg& msg)
  {
    // Waits at most 100 x 0.05 s, about 5 s, because a message published before the subscription
    // exists would be lost; after that it publishes anyway.
    for (int i = 0; i < 100 && publisher.getNumSubscribers() == 0; ++i)
    {
      ros::WallDuration(0.05).sleep();
    }
    publisher.publish(msg);
  }

  /// Runs update cycles for about a second, or until the robot's commands are expected.
  void cycleUntil(ControllerBase& controller, const Values& expected)
  {
    // The values are compared exactly, which works because commands are expected to pass through
    // without arithmetic. If they already match on entry, no update runs.
    for (int i = 0; i < 100 && robot_.commands() != expected; ++i)
    {
      controller.updateRequest(ros::Time(2.0), ros::Duration(0.002));
      ros::WallDuration(0.01).sleep();
    }
  }

  /// j3 then j1.
  static XmlRpc::XmlRpcValue j3AndJ1()
  {
    XmlRpc::XmlRpcValue joints;
    // Assigning by index turns the empty value into an array and grows it. The order is
    // deliberately not the alphabetical one, so that mixing up parameter order and name order
    // shows.
    joints[0] = "j3";
    joints[1] = "j1";
    return joints;
  }

  ThreeJointRobot robot_;
  // Members are initialised in declaration order: this handle must precede the two built from it,
  // and those must precede their publishers.
  ros::NodeHandle root_nh_{ "/forward_test" };
  ros::NodeHandle group_nh_{ root_nh_, "group" };
  ros::NodeHandle single_nh_{ root_nh_, "single" };
  ros::Publisher group_commands_ = group_nh_.advertise<std_msgs::Float64MultiArray>("command", 10);
  ros::Publisher single_commands_ = single_nh_.advertise<std_msgs::Float64>("command", 10);
  ControllerBase::ClaimedResources claims_;
};

TEST_F(ForwardCommandControllerTest, EachInterfaceClaimsItsJointsAndHoldsThemWhenStarted)
{
  struct Case
  {
    std::string what;
    std::function<std::unique_ptr<ControllerBase>()> make;
    std::string interface;
    Values held;
  };
  // With no command received, a position controller is expected to hold j1 at 1 and j3 at 3, and
  // the other two to command 0; j2 is not listed and keeps -1.
  const Case cases[] = {
    { "position", [] { return std::make_unique<ForwardJointGroupCommandController<PositionJointInterface>>(); },
      "hardware_interface::PositionJointInterface", { 1.0, -1.0, 3.0 } },
    { "velocity", [] { return std::make_unique<ForwardJointGroupCommandController<VelocityJointInterface>>(); },
      "hardware_interface::VelocityJointInterface", { 0.0, -1.0, 0.0 } },
    { "effort", [] { return std::make_unique<ForwardJointGroupCommandController<EffortJointInterface>>(); },
      "hardware_interface::EffortJointInterface", { 0.0, -1.0, 0.0 } },
  };
  for (const Case& c : cases)
  {
    const std::unique_ptr<ControllerBase> controller = c.make();
    ASSERT_TRUE(setUp(*controller, "joints", j3AndJ1())) << c.what;
    ASSERT_EQ(claims_.size(), 1u) << c.what;
    EXPECT_EQ(claims_[0].hardware_interface, c.interface) << c.what;
    EXPECT_EQ(claims_[0].resources, (std::set<std::string>{ "j1", "j3" })) << c.what;
    controller->updateRequest(ros::Time(2.0), ros::Duration(0.002));
    EXPECT_EQ(robot_.commands(), c.held) << c.what;
  }
}

TEST_F(ForwardCommandControllerTest, RefusesJointParametersItCannotCommand)
{
  XmlRpc::XmlRpcValue empty;
  // Makes a valid array with no elements, which setUp does store, unlike a default-constructed
  // value.
  empty.setSize(0);
  XmlRpc::XmlRpcValue unknown = j3AndJ1();
  // Extends the list to j3, j1, j9, so the bad name comes after two good ones.
  unknown[2] = "j9";
  XmlRpc::XmlRpcValue twice = j3AndJ1();
  twice[2] = "j3";
  // In order: no parameter, an empty list, a string instead of a list, an unknown joint and a
  // repeated joint.
  for (const XmlRpc::XmlRpcValue& joints : { XmlRpc::XmlRpcValue(), empty, XmlRpc::XmlRpcValue("j1"), unknown, twice })
  {
    ForwardJointGroupCommandController<VelocityJointInterface> group;
    EXPECT_FALSE(setUp(group, "joints", joints)) << joints.toXml();
  }
  // In order: no parameter, an unknown joint and a list where one name is wanted.
  for (const XmlRpc::XmlRpcValue& joint : { XmlRpc::XmlRpcValue(), XmlRpc::XmlRpcValue("j9"), j3AndJ1() })
  {
    ForwardCommandController<EffortJointInterface> single;
    EXPECT_FALSE(setUp(single, "joint", joint)) << joint.toXml();
  }
}

TEST_F(ForwardCommandControllerTest, AGroupFollowsGoodCommandsInJointOrderAndKeepsTheLastGoodOne)
{
  ForwardJointGroupCommandController<VelocityJointInterface> controller;
  ASSERT_TRUE(setUp(controller, "joints", j3AndJ1()));
  std_msgs::Float64MultiArray msg;
  // Values follow the parameter order: 0.3 goes to j3 and 0.1 to j1, which reads 0.1, -1, 0.3 in
  // robot order.
  msg.data = { 0.3, 0.1 };
  command(group_commands_, msg);
  cycleUntil(controller, { 0.1, -1.0, 0.3 });
  ASSERT_EQ(robot_.commands(), (Values{ 0.1, -1.0, 0.3 }));

  // Too many values, too few, and a non-finite one in either place. The finite values differ from
  // 0.1 and 0.3, so even a partly applied message would show.
  for (const Values& bad : { Values{ 0.5, 0.6, 0.7 }, Values{ 0.5 }, Values{ NAN, 0.5 }, Values{ 0.5, INFINITY } })
  {
    msg.data = bad;
    command(group_commands_, msg);
    // No joint is ever commanded to -2, so this runs all 100 cycles and gives the bad message time
    // to arrive and be rejected.
    cycleUntil(controller, { -2.0, -2.0, -2.0 });
    EXPECT_EQ(robot_.commands(), (Values{ 0.1, -1.0, 0.3 })) << bad.size() << " values";
  }
}

TEST_F(ForwardCommandControllerTest, ASingleJointFollowsFiniteCommandsAndForgetsThoseWhileStopped)
{
  ForwardCommandController<PositionJointInterface> controller;
  ASSERT_TRUE(setUp(controller, "joint", XmlRpc::XmlRpcValue("j2")));
  ASSERT_EQ(claims_.at(0).resources, std::set<std::string>{ "j2" });
  std_msgs::Float64 msg;
  msg.data = 0.25;
  command(single_commands_, msg);
  cycleUntil(controller, { -1.0, 0.25, -1.0 });
  ASSERT_EQ(robot_.commands(), (Values{ -1.0, 0.25, -1.0 }));
  msg.data = NAN;
  command(single_commands_, msg);
  cycleUntil(controller, { -2.0, -2.0, -2.0 });
  EXPECT_EQ(robot_.commands(), (Values{ -1.0, 0.25, -1.0 })) << "not finite";

  ASSERT_TRUE(controller.stopRequest(ros::Time(2.0)));
  msg.data = 9.0;
  command(single_commands_, msg);
  // Gives the spinner thread time to deliver 9.0 while the controller is still stopped; arriving
  // after the restart, it would count as a new command.
  ros::WallDuration(0.5).sleep();
  ASSERT_TRUE(controller.startRequest(ros::Time(3.0)));
  controller.updateRequest(ros::Time(3.0), ros::Duration(0.002));
  // 2.0 is j2's position, distinct from both the earlier command 0.25 and the 9.0 sent while
  // stopped.
  EXPECT_EQ(robot_.commands(), (Values{ -1.0, 2.0, -1.0 })) << "held at its position on the restart";
}

}  // namespace

int main(int argc, char** argv)
{
  testing::InitGoogleTest(&argc, argv);
  // Must come before the tests run, since each fixture creates node handles.
  ros::init(argc, argv, "forward_command_controller_test");
  // One background thread handles the subscriptions, because the tests only sleep and never spin
  // themselves.
  ros::AsyncSpinner spinner(1);
  spinner.start();
  return RUN_ALL_TESTS();
}
