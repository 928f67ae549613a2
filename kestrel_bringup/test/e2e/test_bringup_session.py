#!/usr/bin/python3
"""sim_bringup.launch end to end: the simulated robot, the driver and its controllers, used as a user would,
through rostopic, rosservice and the robot's dashboard."""
import math
import time
import unittest

import yaml

from kestrel_rtde_driver import session
from kestrel_rtde_driver.ros_test_case import RosTestCase, free_robot_address, joints_of
from kestrel_rtde_driver.session import JOINTS, NODE

POSITION_CONTROLLER = 'joint_group_position_controller'
TRAJECTORY_CONTROLLER = 'scaled_pos_joint_traj_controller'
RUNNING_AT_START = ['joint_state_controller', TRAJECTORY_CONTROLLER, 'speed_scaling_state_controller',
                    'force_torque_sensor_controller']
PAUSED = 4


def close(positions, others, tolerance=1e-3):
    return all(abs(p - o) < tolerance for p, o in zip(positions, others))


class BringupSessionTest(RosTestCase):
    trajectories = 0

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.robot = free_robot_address()
        cls.launch = cls.start('sim_bringup', ['roslaunch', 'kestrel_bringup', 'sim_bringup.launch',
                                               'robot_ip:=' + cls.robot])
        cls.dashboard = session.Dashboard.when_up(cls.robot)
        cls.join_graph('bringup_session_test')
        import rospy
        from sensor_msgs.msg import JointState
        cls.joint_states = []
        cls.joint_state_subscriber = rospy.Subscriber('/joint_states', JointState, cls.joint_states.append)

    @classmethod
    def tearDownClass(cls):
        cls.dashboard.close()
        super().tearDownClass()

    def setUp(self):
        self.assertTrue(self.launch.running(), self.launch.output())
        session.wait_for(self.program_running, 60, 'the robot program to run')
        session.wait_for(lambda: self.controller_states().get('joint_state_controller') == 'running', 60,
                         'the spawner to start the controllers')

    def program_running(self):
        return self.echo(NODE + '/robot_program_running')['data']

    def controller_states(self):
        listed = self.call('/controller_manager/list_controllers')['controller']
        return {c['name']: c['state'] for c in listed}

    def switch(self, start=(), stop=()):
        return self.call('/controller_manager/switch_controller',
                         '{start_controllers: [%s], stop_controllers: [%s], strictness: 2}'
                         % (', '.join(start), ', '.join(stop)))['ok']

    def command(self, target):
        self.run_tool('rostopic', 'pub', '-1', '/%s/command' % POSITION_CONTROLLER, 'std_msgs/Float64MultiArray',
                      'data: [%s]' % ', '.join(repr(q) for q in target))

    def robot_joints(self):
        return joints_of(self.dashboard('joints'))

    def at(self, target):
        return close(self.robot_joints(), target)

    def test_launch_starts_the_default_controllers_and_loads_the_position_controller_stopped(self):
        states = self.controller_states()
        self.assertEqual({name: states.get(name) for name in RUNNING_AT_START},
                         {name: 'running' for name in RUNNING_AT_START})
        self.assertIn(states.get(POSITION_CONTROLLER), ('stopped', 'initialized'))

    def test_joint_states_report_the_robot_joints(self):
        state = self.echo('/joint_states')
        self.assertEqual(state['name'], JOINTS)
        for reported, robot in zip(state['position'], self.robot_joints()):
            self.assertAlmostEqual(reported, robot, places=3)

    def test_tf_reaches_tool0_controller_from_base_and_the_description_agrees_with_the_robot(self):
        import rospy
        measured = self.tf.lookup_transform('base', 'tool0_controller', rospy.Time(0), rospy.Duration(10))
        described = self.tf.lookup_transform('base', 'tool0', rospy.Time(0), rospy.Duration(10))
        for axis in 'xyz':
            self.assertAlmostEqual(getattr(measured.transform.translation, axis),
                                   getattr(described.transform.translation, axis), places=3)
        q1, q2 = measured.transform.rotation, described.transform.rotation
        dot = abs(q1.x * q2.x + q1.y * q2.y + q1.z * q2.z + q1.w * q2.w)
        self.assertGreater(dot, math.cos(0.5e-3), 'orientations differ by more than 1 mrad')
        frames = yaml.safe_load(self.tf.all_frames_as_yaml())
        self.assertEqual(frames['tool0_controller']['parent'], 'base')
        self.assertEqual(frames['tool0']['parent'], 'flange')
        self.assertEqual(frames['flange']['parent'], 'link_6')

    def speed_scaling(self):
        return self.echo('/speed_scaling')['data']

    def test_speed_slider_takes_fractions_from_0_01_to_1_and_sets_the_speed_scaling(self):
        # A refused value leaves the slider where the accepted one before it put it.
        for fraction, success, scaling in [(0.01, True, 0.01), (0.5, True, 0.5), (0.0099, False, 0.5),
                                           (1.0001, False, 0.5), (-0.5, False, 0.5), ('.nan', False, 0.5),
                                           (1.0, True, 1.0)]:
            with self.subTest(fraction=fraction):
                self.assertIs(self.call(NODE + '/set_speed_slider', 'data: %s' % fraction)['success'], success)
                session.wait_for(lambda: abs(self.speed_scaling() - scaling) < 1e-9, 10,
                                 'the speed scaling to be %s' % scaling)

    def test_set_io_sets_the_outputs_that_io_states_reports(self):
        cases = [
            # request, success, io_states list and index, expected state
            ('{fun: 1, pin: 2, state: 1.0}', True, 'digital_out_states', 2, True),
            ('{fun: 1, pin: 9, state: 0.5}', True, 'digital_out_states', 9, True),
            ('{fun: 1, pin: 17, state: 1.0}', True, 'digital_out_states', 17, True),
            ('{fun: 1, pin: 2, state: 0.0}', True, 'digital_out_states', 2, False),
            # An analog output is set as a fraction of its range; the robot reports volts (0 to 10 V).
            ('{fun: 3, pin: 1, state: 0.25}', True, 'analog_out_states', 1, 2.5),
            ('{fun: 2, pin: 3, state: 1.0}', False, 'digital_out_states', 3, False),
        ]
        for request, success, states, index, expected in cases:
            with self.subTest(request):
                self.assertIs(self.call(NODE + '/set_io', request)['success'], success)
                session.wait_for(
                    lambda: self.echo('%s/io_states/%s[%d]/state' % (NODE, states, index)) == expected, 10,
                    '%s[%d] to be %s' % (states, index, expected))

    def test_digital_inputs_of_the_robot_show_in_io_states(self):
        for state in (True, False):
            with self.subTest(state=state):
                self.assertTrue(self.dashboard('set_digital_input 5 %d' % state).startswith('ok'))
                session.wait_for(
                    lambda: self.echo(NODE + '/io_states/digital_in_states[5]/state') is state, 10,
                    'digital input 5 to be %s' % state)

    def test_script_command_reaches_the_robot(self):
        self.run_tool('rostopic', 'pub', '-1', NODE + '/script_command', 'std_msgs/String',
                      'data: textmsg("hello from the end-to-end test")')
        session.wait_for(lambda: 'hello from the end-to-end test' in self.dashboard('scripts'), 10,
                         'the robot to receive the script')

    def publish_trajectory(self, target, seconds):
        """Sends a one-point trajectory on the trajectory controller's command topic, in the background."""
        BringupSessionTest.trajectories += 1
        return self.start('trajectory_%d' % self.trajectories, [
            'rostopic', 'pub', '-1', '/%s/command' % TRAJECTORY_CONTROLLER, 'trajectory_msgs/JointTrajectory',
            '{joint_names: [%s], points: [{positions: [%s], time_from_start: {secs: %d}}]}'
            % (', '.join(JOINTS), ', '.join(repr(q) for q in target), seconds)])

    def moved_away_from(self, start):
        return not self.at(start) and time.monotonic()

    def motion_time(self, target, seconds):
        """The seconds from the arm's first motion until it is at target, for a trajectory of the given length,
        by the stamps of the joint states (so that a busy machine does not stretch them)."""
        start = self.robot_joints()
        first = len(self.joint_states)
        publisher = self.publish_trajectory(target, seconds)
        session.wait_for(lambda: self.at(target), 30, 'the arm to reach the end of the trajectory')
        self.assertEqual(publisher.wait(30), 0, publisher.output())
        # The recorded joint states trail the robot on a busy machine: wait until they show the arrival too.
        session.wait_for(lambda: any(close(s.position, target) for s in self.joint_states[first:]), 10,
                         'joint_states to report the end of the trajectory')
        states = self.joint_states[first:]

        def stamp_of_first(condition):
            return next(s.header.stamp.to_sec() for s in states if condition(s.position))
        return stamp_of_first(lambda q: close(q, target)) - stamp_of_first(lambda q: not close(q, start))

    def test_trajectories_take_longer_at_a_lower_speed_slider(self):
        home = self.robot_joints()
        away = [q + 0.4 for q in home]
        full_speed = self.motion_time(away, 2)
        self.assertTrue(self.call(NODE + '/set_speed_slider', 'data: 0.5')['success'])
        try:
            half_speed = self.motion_time(home, 2)
        finally:
            self.assertTrue(self.call(NODE + '/set_speed_slider', 'data: 1.0')['success'])
        self.assertLess(abs(full_speed - 2.0), 0.5)
        self.assertLess(abs(half_speed / full_speed - 2.0), 0.3)

    def test_a_pause_holds_the_trajectory_and_the_speed_scaling_ramps_up_after_it(self):
        import rospy
        from std_msgs.msg import Float64
        start = self.robot_joints()
        target = [q + 0.3 for q in start]
        # Subscribed before the pause: a subscription only connects a while later, on a busy machine after the
        # play, and would miss the zeros.
        scaling = []
        subscriber = rospy.Subscriber('/speed_scaling', Float64, lambda msg: scaling.append(msg.data))
        began = time.monotonic()
        self.publish_trajectory(target, 2)
        session.wait_for(lambda: self.moved_away_from(start), 30, 'the arm to move')
        self.assertTrue(self.dashboard('pause').startswith('ok'))
        try:
            session.wait_for(lambda: int(self.dashboard('runtime_state').split()[-1]) == PAUSED, 10,
                             'the robot to pause')
            session.wait_for(lambda: 0.0 in scaling, 10, '/speed_scaling to show the pause')
            self.assertEqual(self.speed_scaling(), 0.0)
            held = self.robot_joints()
            time.sleep(2.0)
            self.assertEqual(self.robot_joints(), held, 'the arm moved while paused')
        finally:
            self.assertTrue(self.dashboard('play').startswith('ok'))
        session.wait_for(lambda: scaling and scaling[-1] == 1.0, 30, 'the speed scaling to come back to 1')
        subscriber.unregister()
        ramp = scaling[len(scaling) - scaling[::-1].index(0.0):]
        self.assertGreater(len(set(v for v in ramp if 0.0 < v < 1.0)), 10, 'no ramp from 0 to 1: %s' % ramp)
        self.assertEqual(ramp, sorted(ramp))
        # The trajectory went on where it stopped: it ends later by the pause, without jumping ahead.
        arrived = session.wait_for(lambda: self.at(target) and time.monotonic(), 20,
                                   'the arm to reach the target')
        self.assertGreater(arrived - began, 2.0 + 2.0)

    def test_position_controller_moves_the_arm_in_place_of_the_trajectory_controller(self):
        home = self.robot_joints()
        target = [q - 0.2 for q in home]
        self.assertTrue(self.switch(start=[POSITION_CONTROLLER], stop=[TRAJECTORY_CONTROLLER]))
        try:
            self.command(target)
            session.wait_for(lambda: self.at(target), 20, 'the arm to reach the target')
            self.command(home)
            session.wait_for(lambda: self.at(home), 20, 'the arm to return')
        finally:
            self.assertTrue(self.switch(start=[TRAJECTORY_CONTROLLER], stop=[POSITION_CONTROLLER]))

    def test_hand_back_control_stops_the_program_and_controllers_wait_for_play(self):
        answer = self.call(NODE + '/hand_back_control')
        self.assertEqual((answer['success'], answer['message']), (True, 'Deactivated control'))
        session.wait_for(lambda: self.program_running() is False, 10, 'the robot program to stop')
        answer = self.call(NODE + '/hand_back_control')
        self.assertEqual((answer['success'], answer['message']), (True, 'No control active. Nothing to do.'))
        self.assertFalse(self.switch(start=[POSITION_CONTROLLER], stop=[TRAJECTORY_CONTROLLER]))
        self.assertIn("Not starting controller '%s'" % POSITION_CONTROLLER, self.launch.output())
        self.assertEqual(self.controller_states()[TRAJECTORY_CONTROLLER], 'running')
        self.assertTrue(self.dashboard('play').startswith('ok'))
        session.wait_for(self.program_running, 10, 'the robot program to run again')
        self.assertTrue(self.switch(start=[POSITION_CONTROLLER], stop=[TRAJECTORY_CONTROLLER]))
        self.assertTrue(self.switch(start=[TRAJECTORY_CONTROLLER], stop=[POSITION_CONTROLLER]))


if __name__ == '__main__':
    unittest.main()
