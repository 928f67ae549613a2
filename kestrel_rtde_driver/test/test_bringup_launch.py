#!/usr/bin/python3
"""What kestrel_bringup.launch hands the node and the spawners, as roslaunch resolves it (no master needed)."""
import os
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ET

import yaml

NODE = '/kestrel_hardware_interface/'
PKG = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# A kinematics file as read_calibration writes one.
CALIBRATION = """kinematics:
  hash: "0042"
  d: [0.151, 0.0, 0.0, 0.12, 0.1, 0.09]
  a: [0.0, -0.4, -0.36, 0.0, 0.0, 0.0]
  alpha: [1.5707963267948966, 0.0, 0.0, 1.5707963267948966, -1.5707963267948966, 0.0]
  theta_offset: [0.001, 0.0, 0.0, 0.0, 0.0, 0.0]
"""
TOOL_DEFAULTS = {'tool_voltage': 0, 'tool_parity': 0, 'tool_baud_rate': 115200, 'tool_stop_bits': 1,
                 'tool_rx_idle_chars': 2, 'tool_tx_idle_chars': 4}


def roslaunch(*args):
    done = subprocess.run(['roslaunch'] + list(args), stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          universal_newlines=True, timeout=60)
    if done.returncode != 0:
        raise AssertionError('roslaunch %s failed:\n%s' % (' '.join(args), done.stdout))
    return done.stdout


def params(*args):
    return yaml.safe_load(roslaunch('--dump-params', 'kestrel_rtde_driver', 'kestrel_bringup.launch', *args))


def node_params(*args):
    return {name[len(NODE):]: value for name, value in params(*args).items() if name.startswith(NODE)}


class BringupLaunchTest(unittest.TestCase):

    def test_node_parameters_follow_the_arguments(self):
        cases = [
            ('defaults', [], {'robot_ip': '127.0.0.1', 'use_tool_communication': False}),
            ('tool communication on', ['use_tool_communication:=true'],
             dict(TOOL_DEFAULTS, use_tool_communication=True)),
            ('tool settings passed through', ['use_tool_communication:=true', 'tool_voltage:=24', 'tool_parity:=2',
                                              'tool_baud_rate:=9600', 'tool_stop_bits:=2',
                                              'tool_rx_idle_chars:=10', 'tool_tx_idle_chars:=0'],
             {'tool_voltage': 24, 'tool_parity': 2, 'tool_baud_rate': 9600, 'tool_stop_bits': 2,
              'tool_rx_idle_chars': 10, 'tool_tx_idle_chars': 0}),
            ('robot and calibration', ['robot_ip:=192.168.56.101', 'kinematics_config:=' + self.calibration_file()],
             {'robot_ip': '192.168.56.101', 'kinematics/hash': '0042', 'kinematics/d': [0.151, 0.0, 0.0, 0.12, 0.1,
                                                                                      0.09]}),
        ]
        for what, args, expected in cases:
            with self.subTest(what):
                got = node_params(*args)
                self.assertEqual({name: got.get(name) for name in expected}, expected)
                for name, value in expected.items():
                    self.assertIs(type(got[name]), type(value), name)

    def calibration_file(self):
        handle, path = tempfile.mkstemp(suffix='.yaml')
        with os.fdopen(handle, 'w') as f:
            f.write(CALIBRATION)
        self.addCleanup(os.remove, path)
        return path

    def test_the_nominal_kinematics_give_no_checksum_and_the_description_follows_the_file(self):
        # No checksum: the node says that the description may not match the robot.
        self.assertEqual(node_params()['kinematics/hash'], '')
        nominal = ET.fromstring(params()['/robot_description'])
        calibrated = ET.fromstring(params('kinematics_config:=' + self.calibration_file())['/robot_description'])
        origin = "joint[@name='joint_1']/origin"
        self.assertEqual(nominal.find(origin).get('xyz'), '0.0 0.0 0.15')
        self.assertEqual(calibrated.find(origin).get('xyz'), '0.0 0.0 0.151')
        self.assertEqual(calibrated.find(origin).get('rpy'), '0.0 0.0 0.001')
        self.assertEqual([j.get('name') for j in nominal.findall('joint') if j.get('type') == 'revolute'],
                         params()['/hardware_interface/joints'])

    def test_an_arm_of_a_cell_reads_the_cells_description(self):
        got = params('cell_description:=/robot_description', 'ns:=left', 'tf_prefix:=left_')
        self.assertNotIn('/left/robot_description', got)
        for node in ('kestrel_hardware_interface', 'robot_state_publisher'):
            with self.subTest(node):
                command = roslaunch('--args', '/left/' + node, 'kestrel_rtde_driver', 'kestrel_bringup.launch',
                                    'cell_description:=/robot_description', 'ns:=left', 'tf_prefix:=left_')
                self.assertIn('robot_description:=/robot_description', command)

    def test_an_arm_of_a_cell_file_takes_its_checksum_from_the_cell_file(self):
        folder = tempfile.mkdtemp()
        self.addCleanup(subprocess.run, ['rm', '-rf', folder])
        with open(os.path.join(folder, 'left.yaml'), 'w') as f:
            f.write(CALIBRATION)
        cell = os.path.join(folder, 'cell.yaml')
        with open(cell, 'w') as f:
            f.write('cell:\n  arms:\n    - {prefix: left_, kinematics: left.yaml}\n    - {prefix: right_}\n')
        for arm, checksum in (('left', '0042'), ('right', '')):
            with self.subTest(arm):
                args = ['cell_file:=' + cell, 'ns:=' + arm, 'tf_prefix:=%s_' % arm]
                got = params(*args)
                # A string, as the node reads it, not the number that "0042" would be taken for.
                self.assertEqual(got['/%s%skinematics/hash' % (arm, NODE)], checksum)
                self.assertNotIn('/%s%skinematics/d' % (arm, NODE), got)
                self.assertNotIn('/%s/robot_description' % arm, got)
                command = roslaunch('--args', '/%s/robot_state_publisher' % arm, 'kestrel_rtde_driver',
                                    'kestrel_bringup.launch', *args)
                self.assertIn('robot_description:=/robot_description', command)

    def test_tool_settings_stay_off_the_node_without_tool_communication(self):
        self.assertEqual([name for name in node_params('tool_voltage:=24') if name.startswith('tool_')], [])

    def test_the_shipped_files_exist(self):
        got = node_params()
        for name in ('script_file', 'output_recipe_file', 'input_recipe_file'):
            with self.subTest(name):
                self.assertTrue(os.path.isfile(got[name]), got[name])

    def test_the_dashboard_client_runs_beside_the_node_unless_turned_off(self):
        self.assertEqual(params('robot_ip:=127.0.22.30').get('/kestrel_dashboard_client/robot_ip'), '127.0.22.30')
        self.assertIn('/kestrel_dashboard_client',
                      roslaunch('--nodes', 'kestrel_rtde_driver', 'kestrel_bringup.launch').split())
        self.assertNotIn('/kestrel_dashboard_client',
                         roslaunch('--nodes', 'kestrel_rtde_driver', 'kestrel_bringup.launch',
                                   'use_dashboard_client:=false').split())

    def test_every_controller_that_the_spawners_name_is_configured(self):
        configured = params()
        for spawner, leading in (('controller_spawner', []), ('stopped_controller_spawner', ['--stopped'])):
            command = roslaunch('--args', spawner, 'kestrel_rtde_driver', 'kestrel_bringup.launch').split()
            names = [word for word in command[1:] if not word.startswith('__')]
            self.assertEqual(names[:len(leading)], leading)
            for name in names[len(leading):]:
                with self.subTest(controller=name):
                    self.assertIn('/%s/type' % name, configured)


def link_and_joint_names(robot):
    """Every name of a link or joint in a URDF, and every reference to one, in document order."""
    return ([link.get('name') for link in robot.findall('link')] +
            [name for joint in robot.findall('joint')
             for name in (joint.get('name'), joint.find('parent').get('link'), joint.find('child').get('link'))])


class ArmInACellTest(unittest.TestCase):
    """ns and tf_prefix: everything of the arm in its namespace, every frame, link and joint with the prefix."""

    def test_namespace_and_prefix_reach_the_node_the_joints_and_the_description(self):
        for what, args, ns, prefix in [('alone', [], '', ''), ('prefix only', ['tf_prefix:=left_'], '', 'left_'),
                                       ('in a cell', ['ns:=right', 'tf_prefix:=right_'], '/right', 'right_')]:
            with self.subTest(what):
                got = params(*args)
                self.assertEqual(got[ns + NODE + 'tf_prefix'], prefix)
                joints = ['%sjoint_%d' % (prefix, i) for i in range(1, 7)]
                self.assertEqual(got[ns + '/hardware_interface/joints'], joints)
                constraints = ns + '/scaled_pos_joint_traj_controller/constraints/'
                self.assertEqual(sorted({name[len(constraints):].split('/')[0] for name in got
                                         if name.startswith(constraints) and name.count('/') > constraints.count('/')}),
                                 joints)
                self.assertEqual(link_and_joint_names(ET.fromstring(got[ns + '/robot_description'])),
                                 [prefix + name for name in link_and_joint_names(ET.fromstring(
                                     params()['/robot_description']))])
                nodes = roslaunch('--nodes', 'kestrel_rtde_driver', 'kestrel_bringup.launch', *args).split()
                self.assertIn(ns + '/kestrel_hardware_interface', nodes)
                self.assertIn(ns + '/robot_state_publisher', nodes)
                self.assertTrue(all(node.startswith(ns + '/') for node in nodes), nodes)


if __name__ == '__main__':
    unittest.main()
