#!/usr/bin/python3
"""sim_cell.launch end to end: two simulated arms on one ROS graph, in the namespaces left and right with the frame
prefixes left_ and right_, placed in world. Each arm's topics, services and frames are its own."""
import math
import time
import unittest

import yaml

from kestrel_rtde_driver import session
from kestrel_rtde_driver.ros_test_case import RosTestCase, free_robot_address, joints_of
from kestrel_rtde_driver.session import JOINTS, NODE

ARMS = ('left', 'right')
SPACING = 1.2  # m between the bases, sim_cell.launch's default
TRAJECTORY_CONTROLLER = 'scaled_pos_joint_traj_controller'
FRAMES = ['base_link', 'base', 'link_1', 'link_2', 'link_3', 'link_4', 'link_5', 'link_6', 'flange', 'tool0', 'tool0_controller']


class CellTest(RosTestCase):

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        left = free_robot_address()
        right = free_robot_address(taken=[left])
        cls.launch = cls.start('sim_cell', ['roslaunch', 'kestrel_bringup', 'sim_cell.launch',
                                            'left_ip:=' + left, 'right_ip:=' + right])
        cls.addresses = {'left': left, 'right': right}
        cls.dashboards = {'left': session.Dashboard.when_up(left),
                          'right': session.Dashboard.when_up(right)}
        cls.join_graph('cell_test')

    @classmethod
    def tearDownClass(cls):
        for dashboard in cls.dashboards.values():
            dashboard.close()
        super().tearDownClass()

    def setUp(self):
        self.assertTrue(self.launch.running(), self.launch.output())
        for arm in ARMS:
            session.wait_for(lambda: self.echo('/%s%s/robot_program_running' % (arm, NODE))['data'], 60,
                             'the robot program of the %s arm to run' % arm)
            session.wait_for(lambda: self.trajectory_controller_runs(arm), 60,
                             'the spawner of the %s arm to start its controllers' % arm)

    def trajectory_controller_runs(self, arm):
        listed = self.call('/%s/controller_manager/list_controllers' % arm)['controller']
        return {c['name']: c['state'] for c in listed}.get(TRAJECTORY_CONTROLLER) == 'running'

    def robot_joints(self, arm):
        return joints_of(self.dashboards[arm]('joints'))

    def test_both_tf_trees_are_whole_and_hang_from_world(self):
        import rospy
        for arm in ARMS:
            for frame in FRAMES:
                with self.subTest(arm=arm, frame=frame):
                    self.tf.lookup_transform('world', arm + '_' + frame, rospy.Time(0), rospy.Duration(10))
        frames = yaml.safe_load(self.tf.all_frames_as_yaml())
        self.assertEqual(sorted(frames), sorted(arm + '_' + frame for arm in ARMS for frame in FRAMES))
        for arm in ARMS:
            self.assertEqual(frames[arm + '_base_link']['parent'], 'world')
            self.assertEqual(frames[arm + '_base']['parent'], arm + '_base_link')
            self.assertEqual(frames[arm + '_tool0_controller']['parent'], arm + '_base')
            self.assertEqual(frames[arm + '_link_1']['parent'], arm + '_base_link')
            # The robot's pose of its tool and the description's agree within each arm.
            measured = self.tf.lookup_transform(arm + '_base', arm + '_tool0_controller', rospy.Time(0))
            described = self.tf.lookup_transform(arm + '_base', arm + '_tool0', rospy.Time(0))
            for axis in 'xyz':
                self.assertAlmostEqual(getattr(measured.transform.translation, axis),
                                       getattr(described.transform.translation, axis), places=3)
        between = self.tf.lookup_transform('left_base', 'right_base', rospy.Time(0)).transform.translation
        self.assertAlmostEqual(math.hypot(between.x, between.y), SPACING, places=6)

    def test_each_arm_reports_its_own_joints_and_its_wrench_in_its_own_frame(self):
        for arm in ARMS:
            with self.subTest(arm):
                state = self.echo('/%s/joint_states' % arm)
                self.assertEqual(state['name'], [arm + '_' + joint for joint in JOINTS])
                for reported, robot in zip(state['position'], self.robot_joints(arm)):
                    self.assertAlmostEqual(reported, robot, places=3)
                self.assertEqual(self.echo('/%s/wrench' % arm)['header']['frame_id'], arm + '_tool0_controller')

    def test_moving_one_arm_leaves_the_other_still(self):
        still = self.robot_joints('right')
        start = self.robot_joints('left')
        target = [q + 0.3 for q in start]
        self.send_trajectory('/left', ['left_' + joint for joint in JOINTS], target, 1)
        deadline = time.monotonic() + 30
        while not all(abs(q - t) < 1e-3 for q, t in zip(self.robot_joints('left'), target)):
            self.assertLess(time.monotonic(), deadline, 'the left arm did not reach its target')
            self.assertEqual(self.robot_joints('right'), still, 'the right arm moved')
            time.sleep(0.05)
        time.sleep(0.5)
        self.assertEqual(self.robot_joints('right'), still, 'the right arm moved')
        # The trajectory of the other arm's joint names is no command for this one.
        self.assertNotIn('right_', str(self.echo('/left/%s/state' % TRAJECTORY_CONTROLLER)['joint_names']))

    def test_each_arms_services_act_on_that_arm_only(self):
        for arm, other in (('left', 'right'), ('right', 'left')):
            with self.subTest(arm):
                pin = 4 if arm == 'left' else 6
                self.assertTrue(self.call('/%s%s/set_io' % (arm, NODE), '{fun: 1, pin: %d, state: 1.0}' % pin)
                                ['success'])
                session.wait_for(
                    lambda: self.echo('/%s%s/io_states/digital_out_states[%d]/state' % (arm, NODE, pin)), 10,
                    'output %d of the %s arm to be on' % (pin, arm))
                self.assertIs(self.echo('/%s%s/io_states/digital_out_states[%d]/state' % (other, NODE, pin)), False)
                self.assertTrue(self.call('/%s%s/set_speed_slider' % (arm, NODE), 'data: 0.3')['success'])
                try:
                    session.wait_for(lambda: abs(self.echo('/%s/speed_scaling' % arm)['data'] - 0.3) < 1e-9,
                                     10, 'the speed scaling of the %s arm to be 0.3' % arm)
                    self.assertEqual(self.echo('/%s/speed_scaling' % other)['data'], 1.0)
                finally:
                    self.assertTrue(self.call('/%s%s/set_speed_slider' % (arm, NODE), 'data: 1.0')['success'])
                    self.assertTrue(self.call('/%s%s/set_io' % (arm, NODE), '{fun: 1, pin: %d, state: 0.0}' % pin)
                                    ['success'])

    def test_each_arms_health_is_its_own_and_aggregates_by_name(self):
        import rospy
        from diagnostic_msgs.msg import DiagnosticArray
        names = set()
        hardware = {}

        def collect(msg):
            for status in msg.status:
                names.add(status.name)
                hardware[status.name] = status.hardware_id
        subscriber = rospy.Subscriber('/diagnostics', DiagnosticArray, collect)
        try:
            expected = {'%s%s: %s (%s_)' % (arm, NODE, concern, arm)
                        for arm in ARMS for concern in ('Robot connection', 'Robot', 'Control loop', 'Command channel')}
            session.wait_for(lambda: expected <= names, 30, 'the diagnostics of both arms')
        finally:
            subscriber.unregister()
        for arm in ARMS:
            with self.subTest(arm):
                self.assertEqual(hardware['%s%s: Robot (%s_)' % (arm, NODE, arm)], self.addresses[arm])
                status = self.echo('/%s/robot_status' % arm)
                self.assertEqual((status['drives_powered']['val'], status['motion_possible']['val']), (1, 1))


if __name__ == '__main__':
    unittest.main()
