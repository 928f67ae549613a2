#!/usr/bin/python3
"""How the node ends when it must: an interrupt at any moment from start-up to cycling, and a robot address that
refuses or does not answer."""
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

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import faults  # noqa: E402
from faults import report, scaled  # noqa: E402

INTERRUPTS = scaled(100)
# The node's own lines (rosconsole) appear only after it has installed its interrupt handler.
LOG_LEVELS = ('[ INFO]', '[ WARN]', '[ERROR]', '[FATAL]', '[DEBUG]')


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
