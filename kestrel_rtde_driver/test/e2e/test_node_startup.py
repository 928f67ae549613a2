#!/usr/bin/python3
"""How kestrel_hardware_interface ends, started with rosrun as a user would: its messages and exit statuses."""
import os
import signal
import unittest

from kestrel_rtde_driver import session
from kestrel_rtde_driver.ros_test_case import NO_ROBOT_ADDRESS, RosTestCase, free_robot_address
from kestrel_rtde_driver.session import JOINTS, NODE

RESOURCES = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))), 'resources')
FILES = {
    'script_file': os.path.join(RESOURCES, 'ros_control.script'),
    'output_recipe_file': os.path.join(RESOURCES, 'rtde_output_recipe.txt'),
    'input_recipe_file': os.path.join(RESOURCES, 'rtde_input_recipe.txt'),
}
NO_TOOL = dict(FILES, use_tool_communication='false')
INIT_FAILED = 'Could not correctly initialize robot. Exiting'
JOINT_LIST = '[%s]' % ', '.join(JOINTS)


class NodeStartupTest(RosTestCase):

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.robot = free_robot_address()
        cls.robot_process = cls.start('robot', ['rosrun', 'kestrel_robot_sim', 'kestrel_robot_sim', '--address',
                                                cls.robot])
        session.Dashboard.when_up(cls.robot).close()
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
        unreachable = NO_ROBOT_ADDRESS
        cases = [
            ('no parameter at all', {},
             ['Required parameter %s/script_file not given.' % NODE]),
            ('only the files: tool communication is on by default', FILES,
             ['Required parameter %s/tool_voltage not given.' % NODE]),
            ('a recipe file that does not exist', dict(NO_TOOL, output_recipe_file='/nonexistent/out.txt'),
             ["'/nonexistent/out.txt' cannot be read"]),
            ('robot unreachable', dict(NO_TOOL, robot_ip=unreachable),
             ['Could not connect to %s:%d' % (unreachable, session.RTDE_PORT)]),
            # Reading a FIFO or a device would wait for a writer or never end.
            ('a FIFO as recipe file', dict(NO_TOOL, input_recipe_file=self.fifo()),
             ["Recipe file '%s' is not a regular file" % self.fifo()]),
            ('a folder as script file', dict(NO_TOOL, script_file=RESOURCES),
             ["Script file '%s' is not a regular file" % RESOURCES]),
        ]
        for what, params, messages in cases:
            with self.subTest(what):
                node = self.start_node(params)
                self.assertEnds(node, 1, messages + [INIT_FAILED])

    def fifo(self):
        path = os.path.join(self.log_dir, 'recipe.fifo')
        if not os.path.exists(path):
            os.mkfifo(path)
        return path

    def test_refused_tool_settings_are_each_named_with_the_value_given(self):
        tool = dict(FILES, robot_ip=self.robot, tool_voltage=0, tool_parity=0, tool_baud_rate=115200,
                    tool_stop_bits=1, tool_rx_idle_chars=2, tool_tx_idle_chars=4)
        cases = [
            # what, settings that differ from the good ones, the names and values refused
            ('a voltage between the steps', dict(tool_voltage=13), [('tool_voltage', 13)]),
            ('a negative voltage', dict(tool_voltage=-1), [('tool_voltage', -1)]),
            ('a parity past even', dict(tool_parity=3), [('tool_parity', 3)]),
            ('a negative baud rate', dict(tool_baud_rate=-9600), [('tool_baud_rate', -9600)]),
            ('a baud rate off the list', dict(tool_baud_rate=1200), [('tool_baud_rate', 1200)]),
            ('stop bits, idle characters', dict(tool_stop_bits=3, tool_rx_idle_chars=0, tool_tx_idle_chars=41),
             [('tool_stop_bits', 3), ('tool_rx_idle_chars', 0), ('tool_tx_idle_chars', 41)]),
            ('every one at once', dict(tool_voltage=25, tool_parity=-2, tool_stop_bits=-1),
             [('tool_voltage', 25), ('tool_parity', -2), ('tool_stop_bits', -1)]),
        ]
        for what, changed, refused in cases:
            with self.subTest(what):
                node = self.start_node(dict(tool, **changed))
                self.assertEnds(node, 1, [INIT_FAILED])
                errors = [line for line in node.output().splitlines() if '[ERROR]' in line]
                for name, value in refused:
                    self.assertIn(1, [line.count('%s/%s is %d: Given data is out of range' % (NODE, name, value))
                                      for line in errors], node.output())
                self.assertEqual(len(errors), len(refused) + 1, node.output())
                self.assertNotIn('4294', node.output())
                # Refused before anything reaches the robot.
                self.assertNotIn('Connected to the robot', node.output())

    def test_an_output_recipe_without_a_field_that_the_node_reads_is_fatal_before_the_program_is_sent(self):
        dashboard = session.Dashboard.when_up(self.robot)
        self.addCleanup(dashboard.close)
        scripts = dashboard('scripts')
        with open(FILES['output_recipe_file']) as shipped:
            fields = [line for line in shipped.read().splitlines() if line and not line.startswith('#')]
        for field in ('actual_q', 'runtime_state', 'actual_digital_input_bits', 'tool_temperature'):
            with self.subTest(field):
                recipe = os.path.join(self.log_dir, 'without_%s.txt' % field)
                with open(recipe, 'w') as out:
                    out.write('\n'.join(f for f in fields if f != field) + '\n')
                node = self.start_node(dict(NO_TOOL, robot_ip=self.robot, output_recipe_file=recipe))
                self.assertEnds(node, 1, ["field '%s' expected " % field])
                fatal = [line for line in node.output().splitlines() if '[FATAL]' in line]
                self.assertEqual(len(fatal), 1, node.output())
                self.assertRegex(fatal[0], r"field '%s' expected [A-Z0-9]+, answered missing" % field)
                self.assertEqual(dashboard('scripts'), scripts)

    def test_no_joint_names_ends_the_node_after_connecting_with_one_error(self):
        message = 'Cannot find required parameter /hardware_interface/joints on the parameter server.'
        for what, joints in (('missing', None), ('not a list', '42')):
            with self.subTest(what):
                node = self.start_node(dict(NO_TOOL, robot_ip=self.robot), joints=False)
                if joints is not None:
                    self.run_tool('rosparam', 'set', '/hardware_interface/joints', joints)
                status = node.wait(30)
                self.assertEqual(status, 1, node.output())
                self.assertEqual(node.output().count(message), 1, node.output())

    def wait_until_cycling(self, node):
        self.run_tool('rostopic', 'echo', '-n', '1', NODE + '/io_states/digital_in_states[0]')
        self.assertTrue(node.running(), node.output())

    def test_interrupt_while_cycling_ends_the_program_and_the_node_with_the_signal_status(self):
        robot_log = self.robot_process
        for signum, status in ((signal.SIGINT, 2), (signal.SIGTERM, 128 + signal.SIGTERM)):
            with self.subTest(signal=signum):
                node = self.start_node(dict(NO_TOOL, robot_ip=self.robot))
                self.wait_until_cycling(node)
                ended = robot_log.output().count('the program ended')
                node.signal(signum)
                self.assertEnds(node, status, ['Interrupt signal (%d) received.' % signum])
                self.assertNotIn('Shutting down.', node.output())
                # The end-of-program frame went out before the node closed the command connection.
                session.wait_for(lambda: robot_log.output().count('the program ended') > ended, 5,
                                       'the robot to end the program')

    def test_a_ros_shutdown_ends_the_node_with_status_0_and_says_so(self):
        node = self.start_node(dict(NO_TOOL, robot_ip=self.robot))
        self.wait_until_cycling(node)
        self.run_tool('rosnode', 'kill', NODE)
        self.assertEnds(node, 0, ['Shutting down.'])
        self.assertEqual(node.output().count('Shutting down.'), 1, node.output())


if __name__ == '__main__':
    unittest.main()
