#!/usr/bin/python3
"""How kestrel_hardware_interface ends, started with rosrun as a user would: its messages and exit statuses."""
import os
import signal
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import support  # noqa: E402
from support import NODE, robot_session

RESOURCES = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))), 'resources')
FILES = {
    'script_file': os.path.join(RESOURCES, 'ros_control.script'),
    'output_recipe_file': os.path.join(RESOURCES, 'rtde_output_recipe.txt'),
    'input_recipe_file': os.path.join(RESOURCES, 'rtde_input_recipe.txt'),
}
NO_TOOL = dict(FILES, use_tool_communication='false')
INIT_FAILED = 'Could not correctly initialize robot. Exiting'
JOINT_LIST = '[%s]' % ', '.join(support.JOINTS)


class NodeStartupTest(support.RosTestCase):

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.robot = support.free_robot_address()
        cls.start('robot', ['rosrun', 'kestrel_robot_sim', 'kestrel_robot_sim', '--address', cls.robot])
        robot_session.Dashboard.when_up(cls.robot).close()
        cls.runs = 0

    def start_node(self, params, joints=True):
        """Starts the node with exactly these private parameters (and the joint names unless joints is false)."""
        self.clear_params(NODE, '/hardware_interface')
        if joints:
            self.run_tool('rosparam', 'set', '/hardware_interface/joints', JOINT_LIST)
        NodeStartupTest.runs += 1
        return self.start('node_%d' % self.runs, ['rosrun', 'kestrel_rtde_driver', 'kestrel_hardware_interface'] +
                          ['_%s:=%s' % item for item in params.items()])

    def assertEnds(self, node, status, messages, timeout=30):
        self.assertEqual(node.wait(timeout), status, node.output())
        for message in messages:
            self.assertIn(message, node.output())

    def test_a_bad_configuration_ends_the_node_with_status_1_and_names_the_fault(self):
        unreachable = support.free_robot_address()
        cases = [
            ('no parameter at all', {},
             ['Required parameter %s/script_file not given.' % NODE]),
            ('only the files: tool communication is on by default', FILES,
             ['Required parameter %s/tool_voltage not given.' % NODE]),
            ('a recipe file that does not exist', dict(NO_TOOL, output_recipe_file='/nonexistent/out.txt'),
             ["'/nonexistent/out.txt' cannot be read"]),
            ('robot unreachable', dict(NO_TOOL, robot_ip=unreachable),
             ['Could not connect to %s:%d' % (unreachable, robot_session.RTDE_PORT)]),
        ]
        for what, params, messages in cases:
            with self.subTest(what):
                node = self.start_node(params)
                self.assertEnds(node, 1, messages + [INIT_FAILED])

    def test_no_joint_names_ends_the_node_after_connecting(self):
        node = self.start_node(dict(NO_TOOL, robot_ip=self.robot), joints=False)
        status = node.wait(30)
        self.assertNotIn(status, (None, 0), node.output())
        self.assertIn('Cannot find required parameter /hardware_interface/joints on the parameter server.',
                      node.output())

    def wait_until_cycling(self, node):
        self.run_tool('rostopic', 'echo', '-n', '1', NODE + '/io_states/digital_in_states[0]')
        self.assertTrue(node.running(), node.output())

    def test_interrupt_while_cycling_ends_with_the_signal_number(self):
        node = self.start_node(dict(NO_TOOL, robot_ip=self.robot))
        self.wait_until_cycling(node)
        node.signal(signal.SIGINT)
        self.assertEnds(node, 2, ['Interrupt signal (2) received.'])
        self.assertNotIn('Shutting down.', node.output())

    def test_a_ros_shutdown_ends_the_node_with_status_0(self):
        node = self.start_node(dict(NO_TOOL, robot_ip=self.robot))
        self.wait_until_cycling(node)
        self.run_tool('rosnode', 'kill', NODE)
        self.assertEnds(node, 0, [])


if __name__ == '__main__':
    unittest.main()
