// The test robot under a controller manager, with a 100 Hz control loop, for the tests of the services and tools.
#include <ros/ros.h>

#include <controller_manager/controller_manager.h>

#include "test_robot.h"

int main(int argc, char** argv)
{
  ros::init(argc, argv, "controller_manager_test_node");
  ros::AsyncSpinner spinner(2);
  spinner.start();
  ros::NodeHandle nh;
  controller_manager_test::TestRobot robot;
  controller_manager::ControllerManager cm(&robot, nh);
  ros::WallRate rate(100.0);
  ros::Time last = ros::Time::now();
  while (ros::ok())
  {
    const ros::Time now = ros::Time::now();
    robot.read(now, now - last);
    cm.update(now, now - last);
    robot.write(now, now - last);
    last = now;
    rate.sleep();
  }
  return 0;
}
