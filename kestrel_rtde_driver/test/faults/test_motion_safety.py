#!/usr/bin/python3
"""Trajectory goals under every fault that the simulated robot can inject: a goal ends SUCCEEDED only when the arm
got there while the program ran, ends ABORTED naming the cause soon after the program stops, and rides out faults
that pass (stalls, pauses, unusable samples) without a jump or reversal. Nothing non-finite is ever published."""
import math
import os
import sys
import threading
import time
import unittest

from kestrel_rtde_driver import session

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import faults  # noqa: E402
from faults import JOINTS, NODE  # noqa: E402

ACTION = '/scaled_pos_joint_traj_controller/follow_joint_trajectory'
# A goal is this far on every joint, in this many seconds; faults come at FAULT_AT seconds into it.
STEP = 0.1
GOAL_SECONDS = 2.0
FAULT_AT = 0.8
# How soon after the program stops a goal must end, and how far the arm may ever go back against its motion.
ABORT_WITHIN = 0.5
REVERSAL = 0.01

# Faults after which the goal goes on and succeeds: (name, what the dashboard is told, seconds until it is over).
PASSING_FAULTS = [
    ('pause and play', ['pause', 0.5, 'play'], 0.7),
    # Shorter than the driver's RTDE silence limit (1 s): no reconnection.
    ('stall_rtde 300', ['stall_rtde 300'], 0.3),
    ('stall_rtde 800', ['stall_rtde 800'], 0.8),
    ('actual_q NaN', ['override_field actual_q 2 nan 100'], 0.2),
    ('actual_q -inf', ['override_field actual_q 0 -inf 3'], 0.0),
    ('actual_qd inf', ['override_field actual_qd 1 inf 100'], 0.2),
    ('TCP pose NaN', ['override_field actual_TCP_pose 0 nan 100'], 0.2),
    ('rotation vector too long to convert', ['override_field actual_TCP_pose 3 1e200 100'], 0.2),
    ('TCP force inf', ['override_field actual_TCP_force 2 inf 100'], 0.2),
    ('TCP torque NaN', ['override_field actual_TCP_force 4 nan 100'], 0.2),
    ('speed scaling NaN', ['override_field speed_scaling 0 nan 100'], 0.2),
    ('speed scaling inf', ['override_field speed_scaling 0 inf 1'], 0.0),
    ('speed scaling 1e308', ['override_field speed_scaling 0 1e308 1'], 0.0),
    ('speed scaling 1e10', ['override_field speed_scaling 0 1e10 5'], 0.0),
    ('speed scaling -1', ['override_field speed_scaling 0 -1 50'], 0.1),
    ('speed slider NaN', ['override_field target_speed_fraction 0 nan 100'], 0.2),
    ('speed slider 5', ['override_field target_speed_fraction 0 5 50'], 0.1),
    ('tool temperature beyond float', ['override_field tool_temperature 0 1e39 100'], 0.2),
]


class MotionSafetyTestCase(faults.BringupTestCase):
    """The bring-up with an action client, a watch on everything the node publishes and a second dashboard line
    that samples the arm while a goal runs."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        import actionlib
        import rospy
        from control_msgs.msg import FollowJointTrajectoryAction
        from geometry_msgs.msg import WrenchStamped
        from sensor_msgs.msg import JointState
        from std_msgs.msg import Float64
        from tf2_msgs.msg import TFMessage
        cls.non_finite = []

        def watch(topic, values):
            def check(message):
                if not all(math.isfinite(v) for v in values(message)):
                    cls.non_finite.append((topic, message))
            return check
        cls.subscribers += [
            rospy.Subscriber('/joint_states', JointState, watch('/joint_states', lambda m: m.position + m.velocity)),
            rospy.Subscriber('/speed_scaling', Float64, watch('/speed_scaling', lambda m: [m.data])),
            rospy.Subscriber('/wrench', WrenchStamped, watch('/wrench', lambda m: [
                m.wrench.force.x, m.wrench.force.y, m.wrench.force.z,
                m.wrench.torque.x, m.wrench.torque.y, m.wrench.torque.z])),
            rospy.Subscriber('/tf', TFMessage, watch('/tf', lambda m: [
                v for t in m.transforms for v in (
                    t.transform.translation.x, t.transform.translation.y, t.transform.translation.z,
                    t.transform.rotation.x, t.transform.rotation.y, t.transform.rotation.z,
                    t.transform.rotation.w)])),
        ]
        cls.action = actionlib.SimpleActionClient(ACTION, FollowJointTrajectoryAction)
        if not cls.action.wait_for_server(rospy.Duration(30)):
            raise AssertionError('no action server ' + ACTION)
        cls.watch_line = session.Dashboard.when_up(cls.robot_address)

    @classmethod
    def tearDownClass(cls):
        cls.watch_line.close()
        super().tearDownClass()

    def setUp(self):
        self.assertTrue(self.launch.running(), self.node_output()[-5000:])
        self.restart_program()
        del self.non_finite[:]

    def tearDown(self):
        self.assertEqual(self.non_finite[:3], [], 'non-finite values published')

    def restart_program(self):
        if not self.program_running():
            self.wait_until(lambda: self.dashboard('runtime_state') == 'ok 1', 5, 'the robot to stop')
            self.assertTrue(self.dashboard('play').startswith('ok'))
        self.wait_until(self.program_running, 10, 'robot_program_running to go true')
        self.wait_until(lambda: self.cycling(since=time.monotonic() - 0.1), 10, 'the node to cycle')
        # The controllers restart in the cycle after the program start.
        time.sleep(0.3)

    def goal(self, positions, seconds=GOAL_SECONDS):
        import rospy
        from control_msgs.msg import FollowJointTrajectoryGoal
        from trajectory_msgs.msg import JointTrajectory, JointTrajectoryPoint
        return FollowJointTrajectoryGoal(trajectory=JointTrajectory(joint_names=JOINTS, points=[
            JointTrajectoryPoint(positions=positions, velocities=[0.0] * len(JOINTS),
                                 time_from_start=rospy.Duration(seconds))]))

    def result_within(self, seconds):
        """The goal's final state and result once it is done, within seconds."""
        import rospy
        self.assertTrue(self.action.wait_for_result(rospy.Duration(seconds)), 'the goal did not end')
        return self.action.get_state(), self.action.get_result()

    def watch_arm(self):
        """Samples the arm's joints every 10 ms until the returned stop() is called; stop() gives the samples."""
        samples = []
        done = threading.Event()

        def run():
            while not done.is_set():
                samples.append((time.monotonic(), [float(q) for q in
                                                   self.watch_line('joints').split(None, 1)[-1].split(',')]))
                time.sleep(0.01)
        thread = threading.Thread(target=run)
        thread.start()

        def stop():
            done.set()
            thread.join()
            return samples
        return stop

    def assertNoReversal(self, samples, direction):
        """Along the motion (direction +1 or -1 on every joint) the arm never went back by more than REVERSAL."""
        for j in range(len(JOINTS)):
            furthest = samples[0][1][j] * direction
            for _, q in samples:
                furthest = max(furthest, q[j] * direction)
                self.assertLess(furthest - q[j] * direction, REVERSAL, 'joint %d went back' % (j + 1))

    def inject(self, steps):
        for step in steps:
            if isinstance(step, str):
                self.assertTrue(self.dashboard(step).startswith('ok'), step)
            else:
                time.sleep(step)


class MotionSafetyTest(MotionSafetyTestCase):

    def test_a_goal_rides_out_every_passing_fault_and_succeeds_where_it_should(self):
        from actionlib_msgs.msg import GoalStatus
        from control_msgs.msg import FollowJointTrajectoryResult
        direction = 1
        for name, steps, lasts in PASSING_FAULTS:
            with self.subTest(fault=name):
                start = self.robot_joints()
                target = [q + direction * STEP for q in start]
                stop_watch = self.watch_arm()
                self.action.send_goal(self.goal(target))
                time.sleep(FAULT_AT)
                self.inject(steps)
                state, result = self.result_within(GOAL_SECONDS + lasts + 5)
                samples = stop_watch()
                self.assertEqual((state, result.error_code), (GoalStatus.SUCCEEDED,
                                                              FollowJointTrajectoryResult.SUCCESSFUL),
                                 result.error_string)
                # Succeeded means there: the command channel carries micro-radians, the goal tolerance is wider.
                self.assertTrue(faults.near(self.robot_joints(), target, 0.01), (self.robot_joints(), target))
                self.assertNoReversal(samples, direction)
                self.assertTrue(self.program_running())
                direction = -direction

    def test_a_stall_sends_no_new_target_and_motion_goes_on_from_where_it_stopped(self):
        start = self.robot_joints()
        target = [q + STEP for q in start]
        stop_watch = self.watch_arm()
        self.action.send_goal(self.goal(target))
        time.sleep(FAULT_AT)
        self.inject(['stall_rtde 800'])
        stalled = time.monotonic()
        self.result_within(GOAL_SECONDS + 5)
        samples = stop_watch()
        during = [q for t, q in samples if stalled + 0.05 < t < stalled + 0.75]
        self.assertTrue(during)
        # The arm stood: no target went out on stale samples.
        self.assertTrue(faults.near(during[0], during[-1], 1e-4), (during[0], during[-1]))
        self.assertNoReversal(samples, 1)

    def test_a_goal_ends_aborted_naming_the_cause_soon_after_the_program_stops(self):
        from actionlib_msgs.msg import GoalStatus
        import rospy
        from std_srvs.srv import Trigger
        cases = [
            # what stops the program, the cause named, seconds from the injection until the stop counts, whether
            # the program ends on the robot, what the dashboard is told before play
            ('stop', lambda: self.dashboard('stop'), 'the robot program was stopped on the robot', 0.0, True, []),
            ('protective_stop', lambda: self.dashboard('protective_stop'), 'the robot program was stopped on the robot',
             0.0, True, ['unlock protective stop']),
            ('drop_command', lambda: self.dashboard('drop_command'), 'the robot program lost its command connection',
             0.0, True, []),
            ('hand_back_control', lambda: rospy.ServiceProxy(NODE + '/hand_back_control', Trigger)(),
             'control was handed back to the robot', 0.0, True, []),
            # RTDE silent for longer than the driver's silence limit (1 s): it reconnects and, as after a reboot,
            # sends the program again.
            ('stall_rtde 1500', lambda: self.dashboard('stall_rtde 1500'), 'the connection to the robot was lost', 1.0,
             False, []),
        ]
        for name, stop, cause, detection, program_ends, recover in cases:
            with self.subTest(fault=name):
                self.restart_program()
                start = self.robot_joints()
                target = [q + STEP for q in start]
                self.action.send_goal(self.goal(target))
                time.sleep(FAULT_AT)
                stop()
                stopped = time.monotonic()
                state, result = self.result_within(detection + ABORT_WITHIN + 2)
                ended = time.monotonic() - stopped
                self.assertEqual(state, GoalStatus.ABORTED, result.error_string)
                self.assertIn(cause, result.error_string)
                self.assertLess(ended, detection + ABORT_WITHIN, result.error_string)
                self.assertFalse(faults.near(self.robot_joints(), target, 0.01))
                if not program_ends:
                    self.wait_until(lambda: self.cycling(since=stopped + 1.5), 10, 'samples to return')
                    self.wait_until(self.program_running, 10, 'the program to run again')
                    time.sleep(0.3)
                    continue
                self.wait_until(lambda: not self.program_running(), 5, 'robot_program_running to go false')
                # While the program does not run, a goal is refused, saying so; nothing moves.
                held = self.robot_joints()
                self.action.send_goal(self.goal([q + STEP for q in held], 0.5))
                state, result = self.result_within(5)
                self.assertEqual(state, GoalStatus.REJECTED)
                self.assertIn('not running', result.error_string)
                time.sleep(0.7)
                self.assertTrue(faults.near(self.robot_joints(), held, 1e-4))
                self.inject(recover)
        # After all of it, goals succeed again without any restart of the node.
        self.restart_program()
        self.assertGoalSucceeds()

    def assertGoalSucceeds(self):
        from actionlib_msgs.msg import GoalStatus
        target = [q - STEP for q in self.robot_joints()]
        self.action.send_goal(self.goal(target, 1.0))
        state, result = self.result_within(6)
        self.assertEqual(state, GoalStatus.SUCCEEDED, result.error_string)
        self.assertTrue(faults.near(self.robot_joints(), target, 0.01))

    def test_goals_that_no_command_can_carry_out_are_refused_naming_the_joint(self):
        from actionlib_msgs.msg import GoalStatus
        from control_msgs.msg import FollowJointTrajectoryResult
        cases = [
            ('beyond a command frame', 1e4, '10000'),
            ('not a number', float('nan'), 'nan'),
            ('beyond the URDF limit', 7.0, '7'),
        ]
        for name, value, shown in cases:
            with self.subTest(case=name):
                held = self.robot_joints()
                positions = list(held)
                positions[1] = value
                self.action.send_goal(self.goal(positions, 1.0))
                state, result = self.result_within(5)
                self.assertEqual((state, result.error_code), (GoalStatus.REJECTED,
                                                              FollowJointTrajectoryResult.INVALID_GOAL))
                self.assertIn('joint_2', result.error_string)
                self.assertIn(shown, result.error_string)
                self.assertTrue(faults.near(self.robot_joints(), held, 1e-4))
        self.assertGoalSucceeds()

    def test_a_position_command_that_no_frame_carries_keeps_the_program_alive_with_one_error(self):
        import rospy
        from controller_manager_msgs.srv import SwitchController
        from std_msgs.msg import Float64MultiArray
        switch = rospy.ServiceProxy('/controller_manager/switch_controller', SwitchController)
        errors = faults.LogFollower(self.launch.log_path, "for joint 'joint_3' does not fit a command frame")
        errors()
        self.assertTrue(switch(start_controllers=['joint_group_position_controller'],
                               stop_controllers=['scaled_pos_joint_traj_controller'], strictness=2).ok)
        try:
            publisher = rospy.Publisher('/joint_group_position_controller/command', Float64MultiArray, queue_size=1,
                                        latch=True)
            self.wait_until(lambda: publisher.get_num_connections() > 0, 10, 'the controller to subscribe')
            held = self.robot_joints()
            # The controller itself refuses values that are not finite.
            for value in (1e4, -2147.49):
                with self.subTest(value=value):
                    publisher.publish(Float64MultiArray(data=held[:2] + [value] + held[3:]))
                    # Far beyond the robot's 100 ms watchdog: keep-alives went out meanwhile.
                    time.sleep(1.0)
                    self.assertTrue(self.program_running())
                    self.assertTrue(faults.near(self.robot_joints(), held, 1e-4))
                    target = [q + 0.02 for q in held]
                    publisher.publish(Float64MultiArray(data=target))
                    self.wait_until(lambda: faults.near(self.robot_joints(), target, 1e-4), 5, 'the arm to follow')
                    held = target
            self.assertEqual(errors(), 2)
        finally:
            publisher.unregister()
            self.assertTrue(switch(start_controllers=['scaled_pos_joint_traj_controller'],
                                   stop_controllers=['joint_group_position_controller'], strictness=2).ok)
        self.assertGoalSucceeds()

    def test_position_commands_go_out_whatever_order_the_switches_came_in(self):
        from controller_manager_msgs.srv import SwitchController
        import rospy
        switch = rospy.ServiceProxy('/controller_manager/switch_controller', SwitchController)
        # The state controller stopped and started on its own while the trajectory controller runs on.
        self.assertTrue(switch(start_controllers=[], stop_controllers=['speed_scaling_state_controller'],
                               strictness=2).ok)
        self.assertTrue(switch(start_controllers=['speed_scaling_state_controller'], stop_controllers=[],
                               strictness=2).ok)
        self.assertGoalSucceeds()


if __name__ == '__main__':
    unittest.main()
