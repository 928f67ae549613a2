#!/usr/bin/python3
"""The robot's own kinematics end to end: read from a calibrated simulated robot into a kinematics file, carried
into the description, checked by the node; base -> tool0 of robot_state_publisher against the robot's own
base -> tool0_controller with that file and with the nominal one."""
import math
import os
import re
import subprocess
import unittest

from kestrel_description import kinematics
from kestrel_rtde_driver import session
from kestrel_rtde_driver.ros_test_case import RosTestCase, free_robot_address

SERIAL_NUMBER = '20240617'
# Joint positions across the workspace, rad.
POSITIONS = [
    [0.0, -1.5708, 1.5708, -1.5708, -1.5708, 0.0],
    [0.8, -1.0, 1.2, -0.5, 0.9, 1.5],
    [-1.2, -2.0, 0.5, 1.0, -0.7, -2.0],
    [2.9, -0.3, 2.2, -3.1, 0.7, -5.0],
    [-3.0, 0.4, -2.6, 2.0, -2.2, 4.0],
]
TOLERANCE = 1e-6


def matrix(transform):
    """The 4x4 matrix (rows) of a geometry_msgs/Transform."""
    q, t = transform.rotation, transform.translation
    x, y, z, w = q.x, q.y, q.z, q.w
    return [[1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w), t.x],
            [2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w), t.y],
            [2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y), t.z], [0.0, 0.0, 0.0, 1.0]]


def apart(t, u):
    """Distance in m and angle in rad between two poses."""
    distance = math.sqrt(sum((t[i][3] - u[i][3]) ** 2 for i in range(3)))
    trace = sum(u[k][i] * t[k][i] for i in range(3) for k in range(3))
    return distance, math.acos(max(-1.0, min(1.0, (trace - 1.0) / 2.0)))


class CalibrationTest(RosTestCase):

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.robot = free_robot_address()
        cls.start('robot', session.robot_argv(cls.robot, '--serial-number', SERIAL_NUMBER))
        cls.dashboard = session.Dashboard.when_up(cls.robot)
        cls.join_graph('calibration_test')
        cls.calibrated_file = os.path.join(cls.log_dir, 'robot_calibration.yaml')
        cls.read = subprocess.run(['rosrun', 'kestrel_rtde_driver', 'read_calibration', '--robot_ip', cls.robot,
                                   '--output', cls.calibrated_file], env=cls.env, stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT, universal_newlines=True, timeout=60)

    @classmethod
    def tearDownClass(cls):
        cls.dashboard.close()
        super().tearDownClass()

    def bring_up(self, kinematics_file, name):
        """The node against the robot with this kinematics file, until the test ends; once it has logged a
        calibration line; and what gives its calibration lines so far (the level and the text)."""
        # The node's INFO lines go to its standard output, which is a file here: line by line, please.
        env = dict(self.env, ROSCONSOLE_STDOUT_LINE_BUFFERED='1')
        launch = session.Child(name, ['roslaunch', 'kestrel_rtde_driver', 'kestrel_bringup.launch',
                                      'robot_ip:=' + self.robot, 'kinematics_config:=' + kinematics_file,
                                      'use_dashboard_client:=false'], env, self.log_dir)
        self.addCleanup(launch.stop)

        def lines():
            found = re.findall(r'\[ *(INFO|WARN|ERROR)\] \[[0-9.]+\]: (.*calibration checksum.*?)(?:\x1b\[0m)?$',
                               launch.output(), re.MULTILINE)
            return found
        try:
            session.wait_for(lambda: lines() or not launch.running(), 60, 'the node to read the calibration')
        except TimeoutError:
            self.fail('no calibration line from the node:\n' + launch.output())
        self.assertTrue(launch.running(), launch.output())
        return launch, lines

    def poses_at(self, q, described_kin):
        """base -> tool0 of the description and base -> tool0_controller of the robot once both show q."""
        import rospy
        self.assertTrue(self.dashboard('set_joints ' + ','.join(repr(v) for v in q)).startswith('ok'))
        robot_kin = kinematics.load(self.calibrated_file)
        found = {}

        def settled():
            for frame in ('tool0', 'tool0_controller'):
                found[frame] = matrix(self.tf.lookup_transform('base', frame, rospy.Time(0),
                                                               rospy.Duration(10)).transform)
            # Each frame follows the robot at its own rate: the description through joint_states.
            return (apart(found['tool0'], kinematics.forward(described_kin, q))[0] < TOLERANCE and
                    apart(found['tool0_controller'], kinematics.forward(robot_kin, q))[0] < TOLERANCE)
        try:
            session.wait_for(settled, 15, 'both frames to show %s' % q)
        except TimeoutError:
            pass
        return found['tool0'], found['tool0_controller']

    def stop_program(self):
        # The arm moves by hand (set_joints) only while stopped; the samples and TF go on.
        session.wait_for(lambda: self.dashboard('program_running') == 'ok true', 30, 'the program to run')
        self.assertTrue(self.dashboard('stop').startswith('ok'))
        session.wait_for(lambda: self.dashboard('runtime_state') == 'ok 1', 10, 'the program to stop')

    def test_read_calibration_writes_the_robots_kinematics_with_its_checksum(self):
        self.assertEqual(self.read.returncode, 0, self.read.stdout)
        kin = kinematics.load(self.calibrated_file)
        self.assertEqual(kin.computed_checksum(), kin.checksum)
        self.assertNotEqual(kin.checksum, kinematics.nominal().computed_checksum())
        self.assertIn('calibration checksum ' + kin.checksum, self.read.stdout)
        self.assertIn('mm', self.read.stdout)
        gone = subprocess.run(['rosrun', 'kestrel_rtde_driver', 'read_calibration', '--robot_ip', '127.0.9.254',
                               '--output', os.path.join(self.log_dir, 'none.yaml'), '--timeout', '1'], env=self.env,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, universal_newlines=True, timeout=60)
        self.assertNotEqual(gone.returncode, 0)
        self.assertIn('cannot reach the robot at 127.0.9.254:41010', gone.stdout)
        self.assertFalse(os.path.exists(os.path.join(self.log_dir, 'none.yaml')))

    def test_with_the_robots_file_the_description_is_the_robot_and_the_check_passes(self):
        kin = kinematics.load(self.calibrated_file)
        launch, lines = self.bring_up(self.calibrated_file, 'calibrated')
        self.assertEqual(lines(), [('INFO', "The robot's calibration checksum %s matches the description's "
                                          "(kinematics/hash)" % kin.checksum)])
        self.stop_program()
        for q in POSITIONS:
            with self.subTest(q=q):
                described, measured = self.poses_at(q, kin)
                distance, angle = apart(described, measured)
                self.assertLess(distance, TOLERANCE)
                self.assertLess(angle, TOLERANCE)

    def test_with_the_nominal_file_the_description_misses_the_robot_by_its_calibration(self):
        robot_kin = kinematics.load(self.calibrated_file)
        nominal = os.path.join(session.package_dir('kestrel_description'), 'config', 'nominal_kinematics.yaml')
        launch, lines = self.bring_up(nominal, 'nominal')
        self.assertEqual([level for level, _ in lines()], ['INFO'])
        self.assertIn('No calibration checksum given (kinematics/hash): the description may not match the robot',
                      lines()[0][1])
        self.stop_program()
        offsets = []
        for q in POSITIONS:
            with self.subTest(q=q):
                described, measured = self.poses_at(q, kinematics.nominal())
                distance, angle = apart(described, measured)
                expected_distance, expected_angle = kinematics.tool_offset(robot_kin, kinematics.nominal(), q)
                self.assertAlmostEqual(distance, expected_distance, delta=TOLERANCE)
                self.assertAlmostEqual(angle, expected_angle, delta=TOLERANCE)
                # Millimetres: what a planner on the nominal description misses the tool by.
                self.assertGreater(distance, 0.0005)
                offsets.append('%.3f mm, %.3f mrad' % (distance * 1000, angle * 1000))
        print('tool0 of the nominal description from the robot\'s tool0_controller: ' + '; '.join(offsets))

    def test_a_file_of_another_robot_gives_one_error_naming_both_checksums_and_the_node_runs_on(self):
        robot_kin = kinematics.load(self.calibrated_file)
        other = os.path.join(self.log_dir, 'other_robot.yaml')
        with open(other, 'w') as f:
            f.write(kinematics.Kinematics(kinematics.NOMINAL, '00000000deadbeef').to_yaml())
        launch, lines = self.bring_up(other, 'other')
        self.assertEqual([level for level, _ in lines()], ['ERROR'])
        self.assertIn('reports calibration checksum %s, but the description was made for 00000000deadbeef'
                      % robot_kin.checksum, lines()[0][1])
        self.assertIn('rosrun kestrel_rtde_driver read_calibration --robot_ip %s --output ' % self.robot,
                      lines()[0][1])
        session.wait_for(lambda: self.echo('/kestrel_hardware_interface/robot_program_running')['data'], 30,
                         'the program to run in spite of the mismatch')
        self.assertEqual(len(lines()), 1)
        self.assertTrue(launch.running())
        # The robot's diagnostics warn of it.
        robot = session.wait_for(lambda: next((s for s in self.echo('/diagnostics')['status']
                                               if s['name'] == 'kestrel_hardware_interface: Robot'), None), 30,
                                 "the robot's diagnostics")
        self.assertEqual((robot['level'], robot['message']),
                         (1, "The robot's calibration checksum %s differs from the description's 00000000deadbeef"
                          % robot_kin.checksum))


if __name__ == '__main__':
    unittest.main()
