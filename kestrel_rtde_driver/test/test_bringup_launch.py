#!/usr/bin/python3
"""What kestrel_bringup.launch hands the node and the spawners, as roslaunch resolves it (no master needed)."""
import os
import subprocess
import unittest
import xml.etree.ElementTree as ET

import yaml

NODE = '/kestrel_hardware_interface/'
PKG = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PREFIX_URDF = os.path.join(PKG, 'scripts', 'prefix_urdf')
URDF = os.path.join(PKG, 'urdf', 'kestrel_arm.urdf')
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
            ('defaults', [], {'robot_ip': '127.0.0.1', 'kinematics/hash': '', 'use_tool_communication': False}),
            ('tool communication on', ['use_tool_communication:=true'],
             dict(TOOL_DEFAULTS, use_tool_communication=True)),
            ('tool settings passed through', ['use_tool_communication:=true', 'tool_voltage:=24', 'tool_parity:=2',
                                              'tool_baud_rate:=9600', 'tool_stop_bits:=2',
                                              'tool_rx_idle_chars:=10', 'tool_tx_idle_chars:=0'],
             {'tool_voltage': 24, 'tool_parity': 2, 'tool_baud_rate': 9600, 'tool_stop_bits': 2,
              'tool_rx_idle_chars': 10, 'tool_tx_idle_chars': 0}),
            ('robot and calibration', ['robot_ip:=192.168.56.101', 'kinematics_hash:=calib_1234'],
             {'robot_ip': '192.168.56.101', 'kinematics/hash': 'calib_1234'}),
        ]
        for what, args, expected in cases:
            with self.subTest(what):
                got = node_params(*args)
                self.assertEqual({name: got.get(name) for name in expected}, expected)
                for name, value in expected.items():
                    self.assertIs(type(got[name]), type(value), name)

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
                                 [prefix + name for name in link_and_joint_names(ET.parse(URDF).getroot())])
                nodes = roslaunch('--nodes', 'kestrel_rtde_driver', 'kestrel_bringup.launch', *args).split()
                self.assertIn(ns + '/kestrel_hardware_interface', nodes)
                self.assertIn(ns + '/robot_state_publisher', nodes)
                self.assertTrue(all(node.startswith(ns + '/') for node in nodes), nodes)

    def test_an_empty_prefix_leaves_the_description_as_shipped(self):
        shipped = ET.parse(URDF).getroot()
        published = ET.fromstring(params()['/robot_description'])
        self.assertEqual([(e.tag, sorted(e.attrib.items())) for e in published.iter() if isinstance(e.tag, str)],
                         [(e.tag, sorted(e.attrib.items())) for e in shipped.iter() if isinstance(e.tag, str)])

    def test_prefix_urdf_refuses_a_prefix_that_cannot_begin_a_frame_name_and_a_file_that_is_no_urdf(self):
        urdf, launch = URDF, os.path.join(PKG, 'launch', 'kestrel_bringup.launch')
        for what, args, error in [('rooted', ['--prefix=/left_', urdf], "prefix '/left_' cannot begin a frame name"),
                                  ('space', ['--prefix=left arm_', urdf], "prefix 'left arm_' cannot begin"),
                                  ('missing file', [urdf + '.missing'], 'cannot read ' + urdf + '.missing'),
                                  ('no urdf', [launch], 'is no URDF: its root element is <launch>')]:
            with self.subTest(what):
                done = subprocess.run([PREFIX_URDF] + args, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                      universal_newlines=True, timeout=30)
                self.assertEqual(done.returncode, 2)
                self.assertEqual(done.stdout, '')
                self.assertIn(error, done.stderr)


if __name__ == '__main__':
    unittest.main()
