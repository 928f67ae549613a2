#!/usr/bin/python3
"""The description of a cell from its cell file: every arm with its prefix, its kinematics and its place."""
import math
import os
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

import numpy as np

PKG = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(PKG, 'python'))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from kestrel_description import cell, kinematics  # noqa: E402
from test_arm_urdf import CALIBRATED, Chain, dh_forward, rpy_matrix, translation  # noqa: E402

CELL_URDF = os.path.join(PKG, 'scripts', 'cell_urdf')


class CellTest(unittest.TestCase):

    def setUp(self):
        self.folder = tempfile.mkdtemp()
        self.addCleanup(subprocess.run, ['rm', '-rf', self.folder])
        with open(os.path.join(self.folder, 'right.yaml'), 'w') as f:
            f.write(CALIBRATED.to_yaml())

    def write(self, text):
        path = os.path.join(self.folder, 'cell.yaml')
        with open(path, 'w') as f:
            f.write(text)
        return path

    def run_generator(self, path, *options):
        return subprocess.run([sys.executable, CELL_URDF, path] + list(options), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              universal_newlines=True, timeout=30, env=dict(os.environ, PYTHONPATH=os.path.join(
                                  PKG, 'python') + os.pathsep + os.environ.get('PYTHONPATH', '')))

    def test_every_arm_hangs_in_the_cell_frame_where_the_cell_file_puts_it(self):
        done = self.run_generator(self.write(
            'cell:\n  frame: floor\n  arms:\n'
            '    - {prefix: left_, xyz: [0, 0.6, 0]}\n'
            '    - {prefix: right_, kinematics: right.yaml, xyz: [0.1, -0.6, 0.05], rpy: [0, 0, 3.0]}\n'))
        self.assertEqual(done.returncode, 0, done.stderr)
        q = [0.4, -1.0, 1.2, -0.3, 0.9, -2.0]
        left, right = Chain(done.stdout, 'left_tool0'), Chain(done.stdout, 'right_tool0')
        self.assertEqual(left.root, 'floor')
        np.testing.assert_allclose(left.forward(q), translation(0, 0.6, 0) @ dh_forward(q), atol=1e-12)
        dh = [CALIBRATED.joint(i) for i in range(6)]
        np.testing.assert_allclose(right.forward(q), translation(0.1, -0.6, 0.05) @ rpy_matrix(0, 0, 3.0) @
                                   dh_forward(q, dh), atol=1e-12)
        robot = ET.fromstring(done.stdout)
        # One tree, the materials once, every name once.
        names = [e.get('name') for e in robot if e.tag in ('link', 'joint')]
        self.assertEqual(len(names), len(set(names)))
        self.assertEqual([e.get('name') for e in robot if e.tag == 'material'], ['kestrel_grey', 'kestrel_orange'])
        path = os.path.join(self.folder, 'cell.urdf')
        with open(path, 'w') as f:
            f.write(done.stdout)
        checked = subprocess.run(['check_urdf', path], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                 universal_newlines=True, timeout=30)
        self.assertEqual(checked.returncode, 0, checked.stdout)
        self.assertIn('root Link: floor has 2 child(ren)', checked.stdout)

    def test_a_cell_file_that_cannot_be_used_is_refused_naming_the_fault(self):
        for what, text, error in [
                ('no arms', 'cell: {frame: world}\n', 'needs "cell" with a list of "arms"'),
                ('no prefix', 'cell: {arms: [{xyz: [0, 0, 0]}]}\n', 'arm 1 needs a prefix'),
                ('same prefix', 'cell: {arms: [{prefix: a_}, {prefix: a_}]}\n', "prefix 'a_' is taken"),
                ('bad prefix', 'cell: {arms: [{prefix: /a_}]}\n', "prefix '/a_' cannot begin a frame name"),
                ('bad frame', 'cell: {frame: /w, arms: [{prefix: a_}]}\n', "'/w' is no frame name"),
                ('frame is a link', 'cell: {frame: a_base_link, arms: [{prefix: a_}]}\n', 'is an arm'),
                ('short pose', 'cell: {arms: [{prefix: a_, xyz: [0, 1]}]}\n', 'xyz needs three finite numbers'),
                ('no such kinematics', 'cell: {arms: [{prefix: a_, kinematics: gone.yaml}]}\n',
                 'cannot read the kinematics file'),
        ]:
            with self.subTest(what):
                done = self.run_generator(self.write(text))
                self.assertEqual(done.returncode, 2, done.stdout)
                self.assertEqual(done.stdout, '')
                self.assertIn(error, done.stderr)

    def test_the_checksum_of_an_arm_by_its_prefix(self):
        path = self.write('cell:\n  arms:\n    - {prefix: a_, kinematics: right.yaml}\n    - {prefix: b_}\n')
        # Without a newline: the bring-up takes the output as the node's kinematics/hash.
        self.assertEqual(self.run_generator(path, '--hash', 'a_').stdout, CALIBRATED.checksum)
        self.assertEqual(self.run_generator(path, '--hash', 'b_').stdout, '')
        done = self.run_generator(path, '--hash', 'c_')
        self.assertEqual((done.returncode, done.stdout), (2, ''))
        self.assertIn("no arm with prefix 'c_' (it has 'a_', 'b_')", done.stderr)

    def test_kinematics_files_resolve_relative_to_the_cell_file_or_by_package(self):
        _, arms = cell.load(self.write('cell:\n  arms:\n    - {prefix: a_, kinematics: right.yaml}\n'
                                       '    - {prefix: b_}\n'))
        self.assertEqual(arms[0].kinematics.checksum, CALIBRATED.checksum)
        self.assertEqual(arms[1].kinematics.values, kinematics.nominal().values)
        self.assertTrue(math.isclose(arms[0].kinematics.values['d'][0], 0.1512))


if __name__ == '__main__':
    unittest.main()
