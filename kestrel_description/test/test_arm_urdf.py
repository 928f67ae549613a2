#!/usr/bin/python3
"""The generated URDF against the Denavit-Hartenberg kinematics it is made from, its frames, its geometry, and
the generator's command line."""
import math
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

import numpy as np

PKG = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(PKG, 'python'))
from kestrel_description import kinematics, urdf  # noqa: E402

GENERATOR = os.path.join(PKG, 'scripts', 'kestrel_urdf')
NOMINAL_FILE = os.path.join(PKG, 'config', 'nominal_kinematics.yaml')
# (d, a, alpha) per joint, metres and radians: the simulated arm's nominal kinematics, written out here again.
DH = [(0.150, 0.0, math.pi / 2), (0.0, -0.400, 0.0), (0.0, -0.360, 0.0),
      (0.120, 0.0, math.pi / 2), (0.100, 0.0, -math.pi / 2), (0.090, 0.0, 0.0)]
# A calibration as a robot reports one: every length and zero off by millimetres and milliradians, one twist too.
CALIBRATED = kinematics.Kinematics({
    'd': [0.1512, 0.0011, -0.0008, 0.1204, 0.0987, 0.0915],
    'a': [0.0007, -0.4021, -0.3589, -0.0012, 0.0009, 0.0006],
    'alpha': [math.pi / 2 + 0.0009, 0.0, -0.0004, math.pi / 2, -math.pi / 2, 0.0007],
    'theta_offset': [0.0021, -0.0013, 0.0027, -0.0009, 0.0018, -0.0024],
}, 'abcdef0123456789')
JOINTS = ['joint_%d' % i for i in range(1, 7)]

CONFIGURATIONS = {
    'zero': [0.0] * 6,
    'initial pose': [0.0, -1.5708, 1.5708, -1.5708, -1.5708, 0.0],
    'each joint a quarter turn': [math.pi / 2] * 6,
    'mixed signs': [2.9, -0.3, 2.2, -3.1, 0.7, -5.0],
    'near the limits': [6.2, -6.2, 3.1, 6.0, -6.0, 6.28],
}


def rot_x(angle):
    c, s = math.cos(angle), math.sin(angle)
    return np.array([[1, 0, 0, 0], [0, c, -s, 0], [0, s, c, 0], [0, 0, 0, 1.0]])


def rot_z(angle):
    c, s = math.cos(angle), math.sin(angle)
    return np.array([[c, -s, 0, 0], [s, c, 0, 0], [0, 0, 1, 0], [0, 0, 0, 1.0]])


def translation(x, y, z):
    t = np.eye(4)
    t[:3, 3] = (x, y, z)
    return t


def dh_forward(q, dh=None):
    """base -> tool0: Rz(q + theta_offset) Tz(d) Tx(a) Rx(alpha) per joint."""
    dh = dh or [(d, a, alpha, 0.0) for d, a, alpha in DH]
    t = np.eye(4)
    for qi, (d, a, alpha, offset) in zip(q, dh):
        t = t @ rot_z(qi + offset) @ translation(0, 0, d) @ translation(a, 0, 0) @ rot_x(alpha)
    return t


def generate(*args):
    done = subprocess.run([sys.executable, GENERATOR] + list(args), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          universal_newlines=True, timeout=30, env=dict(os.environ, PYTHONPATH=os.path.join(
                              PKG, 'python') + os.pathsep + os.environ.get('PYTHONPATH', '')))
    return done


def rpy_matrix(roll, pitch, yaw):
    # URDF convention: fixed axes x, then y, then z.
    c = [math.cos(v) for v in (roll, pitch, yaw)]
    s = [math.sin(v) for v in (roll, pitch, yaw)]
    rx = np.array([[1, 0, 0], [0, c[0], -s[0]], [0, s[0], c[0]]])
    ry = np.array([[c[1], 0, s[1]], [0, 1, 0], [-s[1], 0, c[1]]])
    rz = np.array([[c[2], -s[2], 0], [s[2], c[2], 0], [0, 0, 1]])
    t = np.eye(4)
    t[:3, :3] = rz @ ry @ rx
    return t


def axis_rotation(axis, angle):
    axis = np.asarray(axis, dtype=float) / np.linalg.norm(axis)
    k = np.array([[0, -axis[2], axis[1]], [axis[2], 0, -axis[0]], [-axis[1], axis[0], 0]])
    t = np.eye(4)
    t[:3, :3] = np.eye(3) + math.sin(angle) * k + (1 - math.cos(angle)) * k @ k
    return t


def numbers(text):
    return [float(v) for v in text.split()]


class Chain:
    """The joints of the URDF text from its root to the given tip, in order."""

    def __init__(self, text, tip):
        robot = ET.fromstring(text)
        by_child = {j.find('child').get('link'): j for j in robot.findall('joint')}
        links = {link.get('name') for link in robot.findall('link')}
        children = set(by_child)
        roots = links - children
        assert len(roots) == 1, 'one root link expected, found %s' % sorted(roots)
        self.root = roots.pop()
        self.joints = []
        link = tip
        while link != self.root:
            joint = by_child[link]
            self.joints.insert(0, joint)
            link = joint.find('parent').get('link')

    def movable(self):
        return [j for j in self.joints if j.get('type') != 'fixed']

    def forward(self, q):
        values = iter(q)
        t = np.eye(4)
        for joint in self.joints:
            origin = joint.find('origin')
            t = t @ translation(*numbers(origin.get('xyz', '0 0 0'))) @ rpy_matrix(*numbers(origin.get('rpy', '0 0 0')))
            if joint.get('type') != 'fixed':
                t = t @ axis_rotation(numbers(joint.find('axis').get('xyz')), next(values))
        return t


class UrdfKinematicsTest(unittest.TestCase):

    def setUp(self):
        self.text = generate('--kinematics', NOMINAL_FILE).stdout
        self.chain = Chain(self.text, 'tool0')

    def test_chain_runs_from_base_link_to_tool0_through_the_six_joints_in_order(self):
        self.assertEqual(self.chain.root, 'base_link')
        self.assertEqual([j.get('name') for j in self.chain.movable()], JOINTS)
        self.assertTrue(all(j.get('type') == 'revolute' for j in self.chain.movable()))

    def test_tool0_pose_matches_denavit_hartenberg(self):
        for name, q in CONFIGURATIONS.items():
            with self.subTest(name):
                np.testing.assert_allclose(self.chain.forward(q), dh_forward(q), atol=1e-12)

    def test_tool0_pose_matches_at_random_configurations(self):
        rng = np.random.default_rng(7)
        for q in rng.uniform(-math.pi, math.pi, size=(200, 6)):
            np.testing.assert_allclose(self.chain.forward(q), dh_forward(q), atol=1e-12)

    def test_a_calibrated_arm_follows_its_own_kinematics(self):
        chain = Chain(urdf.arm_urdf(CALIBRATED), 'tool0')
        dh = [CALIBRATED.joint(i) for i in range(6)]
        rng = np.random.default_rng(11)
        for q in list(CONFIGURATIONS.values()) + list(rng.uniform(-math.pi, math.pi, size=(100, 6))):
            np.testing.assert_allclose(chain.forward(q), dh_forward(q, dh), atol=1e-12)
            np.testing.assert_allclose(kinematics.forward(CALIBRATED, q), dh_forward(q, dh), atol=1e-12)
        # And it is millimetres away from the nominal arm, as its calibration says.
        offset = np.linalg.norm(chain.forward(CONFIGURATIONS['initial pose'])[:3, 3] -
                                dh_forward(CONFIGURATIONS['initial pose'])[:3, 3])
        self.assertGreater(offset, 0.001)
        self.assertLess(offset, 0.02)

    def test_frames_for_ros_industrial_users(self):
        q = CONFIGURATIONS['mixed signs']
        for kin in (kinematics.nominal(), CALIBRATED):
            text = urdf.arm_urdf(kin)
            frame = {tip: Chain(text, tip).forward(q) for tip in ('base', 'base_link', 'flange', 'tool0')}
            with self.subTest(checksum=kin.checksum):
                # base is the robot controller's base frame, where base_link is.
                np.testing.assert_allclose(frame['base'], np.eye(4), atol=1e-15)
                # flange and tool0 at the same place; x of the flange is z of tool0, out of the flange.
                np.testing.assert_allclose(frame['flange'][:3, 3], frame['tool0'][:3, 3], atol=1e-15)
                np.testing.assert_allclose(frame['flange'][:3, 0], frame['tool0'][:3, 2], atol=1e-15)
                np.testing.assert_allclose(frame['flange'][:3, 2], frame['tool0'][:3, 1], atol=1e-15)

    def test_prefix_parent_and_pose_place_the_whole_arm(self):
        done = generate('--kinematics', NOMINAL_FILE, '--prefix', 'left_', '--parent', 'world', '--xyz', '0.5',
                        '-0.6', '0.02', '--rpy', '0', '0', '1.2')
        self.assertEqual(done.returncode, 0, done.stderr)
        chain = Chain(done.stdout, 'left_tool0')
        self.assertEqual(chain.root, 'world')
        self.assertEqual([j.get('name') for j in chain.movable()], ['left_' + j for j in JOINTS])
        q = CONFIGURATIONS['mixed signs']
        np.testing.assert_allclose(chain.forward(q), translation(0.5, -0.6, 0.02) @ rot_z(1.2) @ dh_forward(q),
                                   atol=1e-12)
        robot = ET.fromstring(done.stdout)
        names = [link.get('name') for link in robot.findall('link')] + [j.get('name') for j in robot.findall('joint')]
        self.assertEqual([n for n in names if n != 'world' and not n.startswith('left_')], [])

    def test_joint_limits_allow_the_robot_speed_and_range(self):
        for joint in self.chain.movable():
            with self.subTest(joint.get('name')):
                limit = joint.find('limit')
                self.assertEqual(float(limit.get('velocity')), 2.0)
                self.assertLess(float(limit.get('lower')), -3.14)
                self.assertGreater(float(limit.get('upper')), 3.14)


class GeometryTest(unittest.TestCase):
    """What rviz draws and what collision checks use: simple shapes on every link of the arm, as long as the
    kinematics; base and flange are frames only."""

    def setUp(self):
        self.links = {link.get('name'): link for link in ET.fromstring(urdf.arm_urdf(kinematics.nominal())).findall(
            'link') if link.get('name') not in ('base', 'flange')}

    def shapes(self, link, kind):
        return [(numbers(e.find('origin').get('xyz')) if e.find('origin') is not None else [0.0, 0.0, 0.0],
                 e.find('geometry')[0]) for e in self.links[link].findall(kind)]

    def test_every_link_has_visual_and_collision_geometry_of_simple_shapes(self):
        for name in self.links:
            for kind in ('visual', 'collision'):
                with self.subTest(link=name, kind=kind):
                    shapes = self.shapes(name, kind)
                    self.assertTrue(shapes)
                    self.assertTrue(all(g.tag in ('box', 'cylinder', 'sphere') for _, g in shapes),
                                    [g.tag for _, g in shapes])
            with self.subTest(link=name, kind='collision as visual'):
                self.assertEqual([(xyz, g.tag, sorted(g.attrib.items())) for xyz, g in self.shapes(name, 'collision')],
                                 [(xyz, g.tag, sorted(g.attrib.items())) for xyz, g in self.shapes(name, 'visual')])

    def test_the_segments_span_the_lengths_of_the_kinematics(self):
        # link, the axis of its frame along which the segment runs, its length: d or a of the Denavit-Hartenberg
        # step that it spans, and where it starts (0: at the link's origin, -1: it ends there).
        (d1, _, _), (_, a2, _), (_, a3, _), (d4, _, _), (d5, _, _), (d6, _, _) = DH
        cases = [('base_link', 2, d1, 0), ('link_2', 0, a2, 0), ('link_3', 0, a3, 0), ('link_4', 2, d4, -1),
                 ('link_5', 2, d5, -1), ('link_6', 2, d6, -1)]
        for link, axis, length, start in cases:
            with self.subTest(link):
                centre = [0.0, 0.0, 0.0]
                centre[axis] = length / 2 if start == 0 else -abs(length) / 2
                segments = [g for xyz, g in self.shapes(link, 'visual') if g.tag == 'cylinder' and
                            np.allclose(xyz, centre) and math.isclose(float(g.get('length')), abs(length))]
                self.assertEqual(len(segments), 1, 'no cylinder of length %g centred at %s' % (abs(length), centre))


class CheckUrdfTest(unittest.TestCase):
    """What the URDF tools of ROS make of the generated descriptions."""

    def test_check_urdf_finds_nothing_to_complain_about(self):
        folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, folder)
        for name, text in [('nominal', generate('--kinematics', NOMINAL_FILE).stdout),
                           ('calibrated', urdf.arm_urdf(CALIBRATED)),
                           ('placed', urdf.arm_urdf(CALIBRATED, 'right_', 'world', (1, 2, 0), (0, 0, 3.1)))]:
            with self.subTest(name):
                path = os.path.join(folder, name + '.urdf')
                with open(path, 'w') as f:
                    f.write(text)
                done = subprocess.run(['check_urdf', path], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                      universal_newlines=True, timeout=30)
                self.assertEqual(done.returncode, 0, done.stdout)
                self.assertIn('Successfully Parsed XML', done.stdout)
                self.assertNotIn('Error', done.stdout)
                self.assertNotIn('WARN', done.stdout.upper())


class KinematicsFileTest(unittest.TestCase):

    def write(self, text):
        handle, path = tempfile.mkstemp(suffix='.yaml')
        with os.fdopen(handle, 'w') as f:
            f.write(text)
        self.addCleanup(os.remove, path)
        return path

    def test_a_written_file_reads_back_with_its_checksum(self):
        path = self.write(CALIBRATED.to_yaml('Calibration of a test arm\nsecond line'))
        back = kinematics.load(path)
        self.assertEqual(back.values, CALIBRATED.values)
        self.assertEqual(back.checksum, CALIBRATED.checksum)
        self.assertIsNone(kinematics.load(NOMINAL_FILE).checksum)
        self.assertEqual(kinematics.load(NOMINAL_FILE).values, kinematics.nominal().values)

    def test_the_checksum_is_the_one_the_robot_reports(self):
        # The simulated robot's checksum of its nominal kinematics (calibration_test.cpp of kestrel_robot_sim).
        self.assertEqual(kinematics.nominal().computed_checksum(), 'fb37086635de2634')

    def test_a_file_that_cannot_be_used_is_refused_naming_the_fault(self):
        good = CALIBRATED.to_yaml()
        for what, text, error in [
                ('no mapping', 'd: [1, 2]\n', 'no mapping "kinematics"'),
                ('five values', good.replace('[0.1512, ', '['), 'd needs six numbers'),
                ('a word', good.replace('0.1512', 'long'), 'd needs six numbers'),
                ('missing key', '\n'.join(line for line in good.splitlines() if 'theta_offset' not in line),
                 'theta_offset needs six numbers'),
                ('too long', good.replace('0.1512', '2.5'), 'd of joint 1 is 2.5, outside +-2'),
                ('hash a number', good.replace('"abcdef0123456789"', '12'), 'kinematics/hash must be a string'),
                ('not yaml', 'kinematics: [\n', 'cannot read the kinematics file')]:
            with self.subTest(what):
                path = self.write(text)
                with self.assertRaises(kinematics.KinematicsError) as raised:
                    kinematics.load(path)
                self.assertIn(error, str(raised.exception))
                self.assertIn(path, str(raised.exception))

    def test_the_generator_refuses_bad_arguments_with_status_2(self):
        for what, args, error in [
                ('rooted prefix', ['--prefix=/left_'], "prefix '/left_' cannot begin a frame name"),
                ('space', ['--prefix=left arm_'], "prefix 'left arm_' cannot begin"),
                ('bad parent', ['--parent', '/world'], "'/world' is no frame name"),
                ('pose without parent', ['--xyz', '1', '0', '0'], '--xyz and --rpy place the arm in --parent'),
                ('missing file', ['--kinematics', NOMINAL_FILE + '.missing'], 'cannot read the kinematics file'),
                ('no kinematics file', ['--kinematics', self.write('other: 1\n')], 'no mapping "kinematics"')]:
            with self.subTest(what):
                done = generate(*args)
                self.assertEqual(done.returncode, 2)
                self.assertEqual(done.stdout, '')
                self.assertIn(error, done.stderr)
        self.assertEqual(generate('--hash', self.write(CALIBRATED.to_yaml())).stdout, 'abcdef0123456789\n')
        self.assertEqual(generate('--hash', NOMINAL_FILE).stdout, '\n')


if __name__ == '__main__':
    unittest.main()
