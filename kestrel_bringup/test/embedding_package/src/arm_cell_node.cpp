// A node of a user's own: the Kestrel arm's hardware interface under a controller manager of its own, as a cell
// node would hold it next to a gripper.
#include <kestrel_rtde_driver/ros/hardware_interface.h>

#include <controller_manager/controller_manager.h>
#include <ros/ros.h>

int main(int argc, char** argv)
{
  ros::init(argc, argv, "arm_cell_node");
  ros::NodeHandle root_nh;
  ros::NodeHandle arm_nh("~");
  kestrel_driver::HardwareInterface arm;
  if (!arm.init(root_nh, arm_nh))
  {
    ROS_ERROR("arm_cell_node: the arm did not start.");
    return 1;
  }
  controller_manager::ControllerManager controllers(&arm, root_nh);
  ros::AsyncSpinner spinner(2);
  spinner.start();
  const ros::Duration period(1.0 / arm.getControlFrequency());
  while (ros::ok())
  {
    arm.read(ros::Time::now(), period);
    controllers.update(ros::Time::now(), period, arm.shouldResetControllers());
    arm.write(ros::Time::now(), period);
  }
  return 0;
}
