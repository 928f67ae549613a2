#!/usr/bin/python3
"""sim_cell.launch end to end: two simulated arms on one ROS graph, in the namespaces left and right with the frame
prefixes left_ and right_, placed in world by the cell file, whose one description both share. Each arm's topics,
services and frames are its own."""
import math
import os
import time
import unittest
import xml.etree.ElementTree as ET

import yaml

from kestrel_rtde_driver import session
from kestrel_rtde_driver.ros_test_case import RosTestCase, free_robot_address, joints_of
from kestrel_rtde_driver.session import JOINTS, NODE

ARMS = ('left', 'right')
TRAJECTORY_CONTROLLER = 'scaled_pos_joint_traj_controller'
FRAMES = ['base_link', 'base', 'link_1', 'link_2', 'link_3', 'link_4', 'link_5', 'link_6', 'flange', 'tool0', 'tool0_controller']
# Where sim_cell.launch's cell file puts each arm's base_link in world.
CELL_FILE = os.path.join(session.package_dir('kestrel_bringup'), 'config', 'sim_cell.yaml')


def placements():
    with open(CELL_FILE) as f:
        return {arm['prefix']: arm.get('xyz', [0, 0, 0]) for arm in yaml.safe_load(f)['cell']['arms']}


def apart(a, b):
    """Distance (m) and angle (rad) between two transforms of the same frames."""
    t1, t2 = a.transform.translation, b.transform.translation
    q1, q2 = a.transform.rotation, b.transform.rotation
    dot = min(1.0, abs(q1.x * q2.x + q1.y * q2.y + q1.z * q2.z + q1.w * q2.w))
    return math.dist((t1.x, t1.y, t1.z), (t2.x, t2.y, t2.z)), 2 * math.acos(dot)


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
        for prefix, xyz in placements().items():
            with self.subTest(prefix=prefix):
                placed = self.tf.lookup_transform('world', prefix + 'base_link', rospy.Time(0)).transform.translation
                self.assertEqual([round(v, 9) for v in (placed.x, placed.y, placed.z)], xyz)
                # The robot's pose of its tool and the cell's description agree in world, through each arm's
                # joints: the description's joints move with that arm's joint_states, not the other arm's.
                measured = self.tf.lookup_transform('world', prefix + 'tool0_controller', rospy.Time(0))
                described = self.tf.lookup_transform('world', prefix + 'tool0', rospy.Time(0))
                distance, angle = apart(measured, described)
                self.assertLess(distance, 1e-3)
                self.assertLess(angle, 1e-3)

    def test_one_description_of_the_cell_holds_every_arm_and_each_arm_reads_it(self):
        import rospy
        robot = ET.fromstring(rospy.get_param('/robot_description'))
        links = {e.get('name') for e in robot if e.tag == 'link'}
        joints = {e.get('name') for e in robot if e.tag == 'joint' and e.get('type') == 'revolute'}
        self.assertEqual(links, {'world'} | {arm + '_' + f for arm in ARMS for f in FRAMES if f != 'tool0_controller'})
        self.assertEqual(joints, {arm + '_' + joint for arm in ARMS for joint in JOINTS})
        params = rospy.get_param_names()
        for arm in ARMS:
            with self.subTest(arm):
                # No description of the arm's own beside the cell's.
                self.assertNotIn('/%s/robot_description' % arm, params)
                # The nominal kinematics of the cell file: no checksum to compare.
                self.assertEqual(rospy.get_param('/%s%s/kinematics/hash' % (arm, NODE)), '')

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
