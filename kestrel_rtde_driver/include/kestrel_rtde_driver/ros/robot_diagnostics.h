#ifndef KESTREL_RTDE_DRIVER_ROS_ROBOT_DIAGNOSTICS_H
#define KESTREL_RTDE_DRIVER_ROS_ROBOT_DIAGNOSTICS_H

#include <kestrel_rtde_driver/ros/health_window.h>

#include <diagnostic_updater/DiagnosticStatusWrapper.h>

namespace kestrel_driver
{
// The node's diagnostics, one status per concern, each with its level, a summary and the values behind it. None is
// real-time safe: they format text.

/// The connection to the robot: connected, samples against the robot's rate, faults and reconnections.
void diagnoseConnection(const HealthWindow& window, diagnostic_updater::DiagnosticStatusWrapper& status);
/// The robot: its modes, runtime state, whether the control program runs and why not, its calibration.
void diagnoseRobot(const HealthWindow& window, diagnostic_updater::DiagnosticStatusWrapper& status);
/// The control loop: its measured period, late cycles and real-time scheduling.
void diagnoseControlLoop(const HealthWindow& window, diagnostic_updater::DiagnosticStatusWrapper& status);
/// The command channel: connected, commands and keep-alives per second.
void diagnoseCommandChannel(const HealthWindow& window, diagnostic_updater::DiagnosticStatusWrapper& status);
}  // namespace kestrel_driver

#endif
