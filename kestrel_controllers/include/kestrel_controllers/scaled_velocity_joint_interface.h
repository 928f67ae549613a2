#ifndef KESTREL_CONTROLLERS_SCALED_VELOCITY_JOINT_INTERFACE_H
#define KESTREL_CONTROLLERS_SCALED_VELOCITY_JOINT_INTERFACE_H

#include <kestrel_controllers/scaled_joint_command_interface.h>

namespace kestrel_controllers
{
/// Joints commanded by velocity (radians per second), with the speed scaling; the robot applies the scaling to the
/// velocities itself, so a command is a velocity at full speed.
class ScaledVelocityJointInterface : public ScaledJointCommandInterface
{
};

}  // namespace kestrel_controllers

#endif  // KESTREL_CONTROLLERS_SCALED_VELOCITY_JOINT_INTERFACE_H
