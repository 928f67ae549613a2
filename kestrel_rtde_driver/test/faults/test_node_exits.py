#!/usr/bin/python3
"""How the node ends when it must: an interrupt at any moment from start-up to cycling, an interrupt in each state
that waits for the robot, a robot address that refuses or does not answer, a robot whose recipe answer does not
give what the node reads."""
import collections
import os
import random
import shutil
import signal
import socket
import subprocess
import sys
import time
import unittest

from kestrel_rtde_driver import session

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import faults  # noqa: E402
from fake_robot import FakeRobot  # noqa: E402
from faults import report, scaled  # noqa: E402

INTERRUPTS = scaled(100)
# The node's own lines (rosconsole) appear only after it has installed its interrupt handler.
LOG_LEVELS = ('[ INFO]', '[ WARN]', '[ERROR]', '[FATAL]', '[DEBUG]')
# The node ends within 0.5 s of a signal; the rest is for starting this process's wait on a loaded machine. Any
# wait for the robot that the signal did not cut short takes its full 2 s time-out on top.
SIGNAL_TO_EXIT = 1.5
EXIT_STATUS = {signal.SIGINT: 2, signal.SIGTERM: 128 + signal.SIGTERM}
LOST = 'Lost the RTDE connection'


class NodeExitTest(faults.FaultTestCase):

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        import roslib.packages
        cls.binary = roslib.packages.find_node('kestrel_rtde_driver', 'kestrel_hardware_interface')[0]
        cls.runs = 0

    def start_node(self, robot_ip):
        NodeExitTest.runs += 1
        return self.start('node_%03d' % self.runs, [self.binary] + faults.node_parameters(robot_ip))

    def seconds_to_cycling(self):
        import rospy
        from ur_msgs.msg import IOStates
        started = time.monotonic()
        node = self.start_node(self.robot_address)
        rospy.wait_for_message(faults.NODE + '/io_states', IOStates, timeout=60)
        elapsed = time.monotonic() - started
        node.signal(signal.SIGINT)
        self.assertEqual(node.wait(10), 2, node.output())
        return elapsed

    def test_an_interrupt_at_any_moment_ends_the_node_within_2_s(self):
        to_cycling = self.seconds_to_cycling()
        statuses = collections.Counter()
        slowest = 0.0
        for run in range(INTERRUPTS):
            moment = random.uniform(0.0, 1.2 * to_cycling)
            with self.subTest(run=run, moment=moment):
                node = self.start_node(self.robot_address)
                time.sleep(moment)
                interrupted = time.monotonic()
                node.signal(signal.SIGINT)
                status = node.wait(10)
                took = time.monotonic() - interrupted
                output = node.output() + (self.stacks(node) if status is None else '')
                statuses[status] += 1
                slowest = max(slowest, took)
                self.assertLessEqual(took, 2.0, output)
                self.assertNoSanitizerReport(output)
                if status == 2:
                    self.assertIn('Interrupt signal (2) received.', output)
                else:
                    # Killed by the signal's default action, or shut down by the ROS client library's handler, in
                    # the moments before the node's own handler is in place.
                    self.assertIn(status, (-signal.SIGINT, 0), output)
                    self.assertFalse(any(level in output for level in LOG_LEVELS), output)
        report('interrupts', runs=INTERRUPTS, seconds_to_cycling=round(to_cycling, 2),
               exit_statuses=dict(statuses), slowest_exit_s=round(slowest, 3))

    def wait_for_connection(self, node, robot):
        """Until the node has connected to robot, and another second."""
        session.wait_for(lambda: robot.rtde_connections > 0 or not node.running(), 20,
                                      'the node to connect to %s' % robot.address)
        self.assertTrue(node.running(), node.output())
        time.sleep(1.0)

    def fake_robot(self, address=None, **behaviour):
        robot = FakeRobot(address or faults.free_robot_address(), **behaviour)
        self.addCleanup(robot.close)
        return robot

    def cycling_node(self, robot):
        import rospy
        from ur_msgs.msg import IOStates
        node = self.start_node(robot.address)
        rospy.wait_for_message(faults.NODE + '/io_states', IOStates, timeout=30)
        self.assertTrue(node.running(), node.output())
        return node

    def slow_start(self):
        """Each answer of the handshake takes 1.9 s, inside the driver's 2 s limit."""
        robot = self.fake_robot(reply_delay=1.9)
        node = self.start_node(robot.address)
        self.wait_for_connection(node, robot)
        return node

    def stalled_handshake(self):
        robot = self.fake_robot(stall_after='connect')
        node = self.start_node(robot.address)
        self.wait_for_connection(node, robot)
        return node

    def slow_reconnection(self):
        robot = self.fake_robot()
        node = self.cycling_node(robot)
        robot.close()
        slow = self.fake_robot(robot.address, reply_delay=1.9)
        self.wait_for_connection(node, slow)
        return node

    def reconnect_loop(self):
        robot = self.fake_robot()
        node = self.cycling_node(robot)
        robot.close()
        session.wait_for(lambda: LOST in node.output(), 10, 'the node to notice the loss')
        time.sleep(1.2)
        return node

    def test_a_signal_ends_the_node_at_once_in_every_state_that_waits_for_the_robot(self):
        states = [
            # what, how the node is brought there
            ('start-up with a slow robot', self.slow_start),
            ('start-up with a stalled handshake', self.stalled_handshake),
            ('reconnecting to a slow robot', self.slow_reconnection),
            ('reconnecting to no robot', self.reconnect_loop),
        ]
        took = {}
        for what, bring in states:
            for signum in (signal.SIGINT, signal.SIGTERM):
                with self.subTest(what, signal=signum):
                    node = bring()
                    signalled = time.monotonic()
                    node.signal(signum)
                    status = node.wait(10)
                    took['%s, %d' % (what, signum)] = round(time.monotonic() - signalled, 3)
                    output = node.output() + (self.stacks(node) if status is None else '')
                    self.assertEqual(status, EXIT_STATUS[signum], output)
                    self.assertIn('Interrupt signal (%d) received.' % signum, output)
                    self.assertLess(time.monotonic() - signalled, SIGNAL_TO_EXIT, output)
                    self.assertNotIn('[FATAL]', output)
                    self.assertNoSanitizerReport(output)
        report('signals while waiting for the robot', seconds_to_exit=took)

    def test_recipe_answers_of_other_types_than_the_node_reads_are_fatal_before_the_program_is_sent(self):
        cases = [
            # field, the type that the robot answers, the type that the node reads
            ('actual_q', 'DOUBLE', 'VECTOR6D'),
            ('actual_q', 'VECTOR6INT32', 'VECTOR6D'),
            ('runtime_state', 'UINT8', 'UINT32'),
            ('actual_digital_input_bits', 'UINT32', 'UINT64'),
            ('tool_output_voltage', 'DOUBLE', 'INT32'),
        ]
        for field, answered, expected in cases:
            with self.subTest(field=field, answered=answered):
                robot = self.fake_robot(answers={field: answered})
                node = self.start_node(robot.address)
                self.assertEqual(node.wait(15), 1, node.output())
                fatal = [line for line in node.output().splitlines() if '[FATAL]' in line]
                self.assertEqual(len(fatal), 1, node.output())
                self.assertIn("field '%s' expected %s, answered %s" % (field, expected, answered), fatal[0])
                self.assertEqual(robot.scripts, [])
                self.assertNotIn('bad_get', node.output())

    def test_a_recipe_that_changed_on_a_reconnection_ends_the_node_naming_the_field(self):
        robot = self.fake_robot()
        node = self.cycling_node(robot)
        robot.close()
        self.fake_robot(robot.address, answers={'runtime_state': 'UINT8'})
        self.assertEqual(node.wait(15), 1, node.output())
        fatal = [line for line in node.output().splitlines() if '[FATAL]' in line]
        self.assertEqual(len(fatal), 1, node.output())
        self.assertIn("field 'runtime_state' expected UINT32, answered UINT8", fatal[0])
        self.assertNotIn('bad_get', node.output())

    @staticmethod
    def stacks(node):
        """What every thread of a node that does not end is doing, where gdb is at hand."""
        if not shutil.which('gdb'):
            return ''
        return subprocess.run(['gdb', '-p', str(node.process.pid), '-batch', '-ex', 'thread apply all bt'],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, universal_newlines=True).stdout

    def silent_robot(self):
        """An address whose RTDE port takes no connection: its accept queue is full, so connecting times out."""
        address = faults.free_robot_address()
        listener = socket.socket()
        listener.bind((address, faults.ROBOT_PORTS[0]))
        listener.listen(0)
        filler = socket.create_connection((address, faults.ROBOT_PORTS[0]))
        self.addCleanup(filler.close)
        self.addCleanup(listener.close)
        return address

    def test_a_bad_robot_address_is_fatal_and_names_the_address(self):
        cases = [
            # what, address, the reason given
            ('refusing', faults.free_robot_address(), 'Connection refused'),
            ('unreachable', self.silent_robot(), 'timed out after 2000 ms'),
        ]
        took = {}
        for what, address, reason in cases:
            with self.subTest(what):
                started = time.monotonic()
                node = self.start_node(address)
                status = node.wait(15)
                took[what] = round(time.monotonic() - started, 2)
                output = node.output()
                self.assertEqual(status, 1, output)
                fatal = [line for line in output.splitlines() if '[FATAL]' in line]
                self.assertTrue(any('%s:%d' % (address, faults.ROBOT_PORTS[0]) in line and reason in line
                                    for line in fatal), output)
                self.assertLess(took[what], 10.0)
                self.assertNoSanitizerReport(output)
        report('bad robot addresses', runs=len(cases), seconds_to_exit=took)


if __name__ == '__main__':
    unittest.main()
