#!/usr/bin/python3
"""sim_bringup.launch from a powered-off simulated robot: powering on, releasing the brakes, a protective stop in
the middle of a trajectory and the recovery from it, all through the dashboard client's services."""
import os
import unittest

from kestrel_rtde_driver import dashboard_services, session
from kestrel_rtde_driver.ros_test_case import RosTestCase, free_robot_address
from kestrel_rtde_driver.session import JOINTS, NODE

TRAJECTORY_ACTION = '/scaled_pos_joint_traj_controller/follow_joint_trajectory'
# The largest change of a joint between two joint states while the arm follows a trajectory: well above what the
# arm moves in a cycle at the speeds here, well below a jump to an old target.
MAX_STEP = 0.02


class ProtectiveStopRecoveryTest(RosTestCase):

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.robot = free_robot_address()
        cls.launch = cls.start('sim_bringup', ['roslaunch', 'kestrel_bringup', 'sim_bringup.launch',
                                               'robot_ip:=' + cls.robot, 'start_mode:=power_off'])
        import actionlib
        import rospy
        from control_msgs.msg import FollowJointTrajectoryAction
        from sensor_msgs.msg import JointState
        from std_msgs.msg import Bool
        os.environ.update(cls.env)
        rospy.init_node('protective_stop_recovery_test', anonymous=True, disable_signals=True)
        cls.joint_states = []
        cls.program_running = []
        cls.subscribers = [rospy.Subscriber('/joint_states', JointState, cls.joint_states.append),
                           rospy.Subscriber(NODE + '/robot_program_running', Bool,
                                            lambda msg: cls.program_running.append(msg.data))]
        cls.dashboard = dashboard_services.DashboardServices()
        cls.trajectory = actionlib.SimpleActionClient(TRAJECTORY_ACTION, FollowJointTrajectoryAction)
        if not cls.trajectory.wait_for_server(rospy.Duration(60)):
            raise TimeoutError('no action server ' + TRAJECTORY_ACTION)

    def trigger(self, name):
        success, message = self.dashboard.trigger(name)
        self.assertTrue(success, '%s: %s' % (name, message))

    def wait_for_program(self, running):
        session.wait_for(lambda: self.program_running and self.program_running[-1] is running, 30,
                         'robot_program_running to be %s' % running)

    def settle(self):
        """Waits for a joint state of a control cycle a while after the program start was seen. The node restarts
        the controllers in the cycle after a program start, which preempts a goal that came before it."""
        import rospy
        after = rospy.Time.now() + rospy.Duration(0.1)
        session.wait_for(lambda: self.joint_states and self.joint_states[-1].header.stamp > after, 30,
                         'a control cycle after the program start')

    def measured(self):
        session.wait_for(lambda: self.joint_states, 30, 'joint states')
        return list(self.joint_states[-1].position)

    def goal(self, target, seconds):
        import rospy
        from control_msgs.msg import FollowJointTrajectoryGoal
        from trajectory_msgs.msg import JointTrajectoryPoint
        goal = FollowJointTrajectoryGoal()
        goal.trajectory.joint_names = JOINTS
        goal.trajectory.points = [JointTrajectoryPoint(positions=target, velocities=[0.0] * len(target),
                                                       time_from_start=rospy.Duration(seconds))]
        return goal

    def largest_step(self, first):
        states = [s.position for s in self.joint_states[first:]]
        return max((abs(a - b) for older, newer in zip(states, states[1:]) for a, b in zip(older, newer)),
                   default=0.0)

    def test_a_protective_stop_aborts_the_move_and_the_arm_moves_on_from_where_it_stopped(self):
        from actionlib_msgs.msg import GoalStatus
        self.assertEqual(self.dashboard.robot_mode(), 'POWER_OFF')
        self.assertEqual(self.dashboard.program_state(), 'STOPPED', 'the control program waits for the power')
        self.assertNotIn(True, self.program_running)
        self.trigger('power_on')
        self.trigger('brake_release')
        self.assertEqual(self.dashboard.robot_mode(), 'RUNNING')
        self.trigger('play')
        self.wait_for_program(True)
        self.settle()

        start = self.measured()
        away = [q + 0.8 for q in start]
        self.trajectory.send_goal(self.goal(away, 4.0))
        try:
            session.wait_for(lambda: abs(self.measured()[0] - start[0]) > 0.2, 30, 'the arm to move')
        except TimeoutError:
            self.fail('the arm did not move: goal state %d, "%s"\n%s' % (
                self.trajectory.get_state(), self.trajectory.get_goal_status_text(), self.launch.output()[-6000:]))
        self.assertEqual(self.dashboard.raw('protective_stop'), (True, 'ok protective stop'))
        self.assertEqual(self.dashboard.safety_mode(), 'PROTECTIVE_STOP')
        import rospy
        self.assertTrue(self.trajectory.wait_for_result(rospy.Duration(30)), 'the goal never ended')
        self.assertEqual(self.trajectory.get_state(), GoalStatus.ABORTED, self.trajectory.get_goal_status_text())
        self.wait_for_program(False)
        held = self.measured()
        self.assertGreater(abs(held[0] - away[0]), 0.1, 'the arm went on to the target')

        success, message = self.dashboard.trigger('play')
        self.assertEqual((success, message), (False, 'error: cannot play in a protective stop'))
        self.trigger('unlock_protective_stop')
        self.assertEqual(self.dashboard.safety_mode(), 'NORMAL')
        first = len(self.joint_states)
        self.trigger('play')
        self.wait_for_program(True)
        self.settle()
        for name, resting in zip(JOINTS, self.measured()):
            self.assertAlmostEqual(resting, held[JOINTS.index(name)], delta=1e-3,
                                   msg='%s moved after play, before any new goal' % name)

        onward = [q - 0.4 for q in held]
        self.trajectory.send_goal(self.goal(onward, 3.0))
        self.assertTrue(self.trajectory.wait_for_result(rospy.Duration(30)), 'the goal never ended')
        self.assertEqual(self.trajectory.get_state(), GoalStatus.SUCCEEDED, self.trajectory.get_goal_status_text())
        for reached, wanted in zip(self.measured(), onward):
            self.assertAlmostEqual(reached, wanted, delta=1e-2)
        self.assertLess(self.largest_step(first), MAX_STEP, 'the arm jumped')
        self.assertTrue(self.launch.running(), self.launch.output())


if __name__ == '__main__':
    unittest.main()
