#!/usr/bin/python3
"""The arm's URDF against the robot's Denavit-Hartenberg kinematics and the shipped joint configuration."""
import math
import os
import unittest
import xml.etree.ElementTree as ET

import numpy as np
import yaml

PKG = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
URDF = os.path.join(PKG, 'urdf', 'kestrel_arm.urdf')
CONTROLLERS = os.path.join(PKG, 'config', 'kestrel_controllers.yaml')

# (d, a, alpha) per joint, metres and radians: the simulated arm's kinematics.
DH = [(0.150, 0.0, math.pi / 2), (0.0, -0.400, 0.0), (0.0, -0.360, 0.0),
      (0.120, 0.0, math.pi / 2), (0.100, 0.0, -math.pi / 2), (0.090, 0.0, 0.0)]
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


def dh_forward(q):
    t = np.eye(4)
    for qi, (d, a, alpha) in zip(q, DH):
        t = t @ rot_z(qi) @ translation(0, 0, d) @ translation(a, 0, 0) @ rot_x(alpha)
    return t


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
    """The joints of the URDF from its root to the given tip, in order."""

    def __init__(self, path, tip):
        robot = ET.parse(path).getroot()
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
        self.chain = Chain(URDF, 'tool0')

    def test_chain_runs_from_base_to_tool0_through_the_six_joints_in_order(self):
        self.assertEqual(self.chain.root, 'base')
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

    def test_joint_limits_allow_the_robot_speed_and_range(self):
        for joint in self.chain.movable():
            with self.subTest(joint.get('name')):
                limit = joint.find('limit')
                self.assertEqual(float(limit.get('velocity')), 2.0)
                self.assertLess(float(limit.get('lower')), -3.14)
                self.assertGreater(float(limit.get('upper')), 3.14)


class GeometryTest(unittest.TestCase):
    """What rviz draws and what collision checks use: simple shapes on every link, as long as the kinematics."""

    def setUp(self):
        self.links = {link.get('name'): link for link in ET.parse(URDF).getroot().findall('link')}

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
        cases = [('base', 2, d1, 0), ('link_2', 0, a2, 0), ('link_3', 0, a3, 0), ('link_4', 2, d4, -1),
                 ('link_5', 2, d5, -1), ('link_6', 2, d6, -1)]
        for link, axis, length, start in cases:
            with self.subTest(link):
                centre = [0.0, 0.0, 0.0]
                centre[axis] = length / 2 if start == 0 else -abs(length) / 2
                segments = [g for xyz, g in self.shapes(link, 'visual') if g.tag == 'cylinder' and
                            np.allclose(xyz, centre) and math.isclose(float(g.get('length')), abs(length))]
                self.assertEqual(len(segments), 1, 'no cylinder of length %g centred at %s' % (abs(length), centre))


class JointConfigurationTest(unittest.TestCase):

    def test_driver_and_controllers_use_the_urdf_joint_names(self):
        with open(CONTROLLERS) as f:
            # As the launch file loads it for an arm without a frame prefix.
            config = yaml.safe_load(f.read().replace('$(arg tf_prefix)', ''))
        self.assertEqual(config['hardware_interface']['joints'], JOINTS)
        for name, controller in config.items():
            if 'joints' in controller:
                with self.subTest(name):
                    self.assertEqual(controller['joints'], JOINTS)


if __name__ == '__main__':
    unittest.main()
