#!/usr/bin/python3
"""A robot whose RTDE stream never gives a valid sample though bytes keep coming, and strangers at the command port:
the driver reconnects within its sample-silence limit and its repeated lines reach the log throttled."""
import os
import re
import socket
import sys
import time
import unittest

from kestrel_rtde_driver import session

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import faults  # noqa: E402
from fake_robot import FakeRobot  # noqa: E402
from faults import report  # noqa: E402

LOST = 'Lost the RTDE connection'
SILENCE = 'No valid RTDE sample from the robot for 1 s'
# The sample-silence limit, the reconnection interval and a handshake with time to spare on a loaded machine.
RECONNECTED_WITHIN = 1.0 + 0.5 + 1.5
# rosconsole's prefix: level and wall time.
LINE = re.compile(r'\[ ?(WARN|ERROR)\] \[(\d+\.\d+)\]: (.*?)(\x1b\[0m)?$')


def logged(output, level):
    """(time, text) of every line of the level."""
    lines = []
    for line in output.splitlines():
        match = LINE.search(line)
        if match and match.group(1) == level:
            lines.append((float(match.group(2)), match.group(3)))
    return lines


class StreamFaultTest(faults.FaultTestCase):

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.runs = 0

    def run_node_against(self, seconds, **behaviour):
        """The node for seconds against a robot that behaves so; the robot and the node's output."""
        robot = FakeRobot(faults.free_robot_address(), **behaviour)
        self.addCleanup(robot.close)
        StreamFaultTest.runs += 1
        node = self.start('stream_node_%d' % self.runs, faults.node_argv(robot.address))
        session.wait_for(lambda: robot.rtde_connections > 0 or not node.running(), 20,
                         'the node to connect')
        time.sleep(seconds)
        self.assertTrue(node.running(), node.output())
        node.stop()
        return robot, node.output()

    def assertThrottled(self, lines, text):
        """The first line with text at once, then at most one a second: the line again after a quiet second, or
        the count of the repeats; returns the lines with text."""
        repeated = [(t, line) for t, line in lines if text in line]
        self.assertTrue(repeated, lines)
        for (earlier, _), (later, line) in zip(repeated, repeated[1:]):
            self.assertGreater(later - earlier, 0.9, repeated)
            self.assertRegex(line, r'^%s( \(\d+ more times in the last [0-9.]+ s\))?$' % re.escape(text))
        return [line for _, line in repeated]

    def test_a_stream_without_a_valid_sample_is_reconnected_and_its_faults_logged_throttled(self):
        cases = [
            # what, the robot's stream
            ('samples of a recipe id that was never set up', 'foreign_id'),
            ('one byte every 10 ms', 'trickle'),
        ]
        seconds = 4.0
        figures = {}
        for what, stream in cases:
            with self.subTest(what):
                robot, output = self.run_node_against(seconds, stream=stream)
                # Each connection lasts the silence limit, then the driver starts over.
                self.assertGreaterEqual(robot.rtde_connections, 1 + int(seconds / RECONNECTED_WITHIN), output)
                errors, warnings = logged(output, 'ERROR'), logged(output, 'WARN')
                self.assertThrottled(errors, SILENCE)
                if stream == 'foreign_id':
                    dropped = self.assertThrottled(warnings, 'Dropped a data package of another recipe than the output recipe 1')
                    self.assertTrue(any('more times' in line for line in dropped), dropped)
                lost = [t for t, line in warnings if LOST in line]
                self.assertTrue(lost, output)
                # The node's own line of each cycle without a sample stays as it is; everything else is throttled.
                library = [line for line in errors + warnings if faults.NO_SAMPLE not in line[1]]
                self.assertLess(len(library), 6 * seconds, output)
                figures[stream] = dict(connections=robot.rtde_connections, library_lines=len(library))
        report('streams without a valid sample', seconds=seconds, **figures)

    def test_strangers_at_the_command_port_are_refused_in_throttled_lines(self):
        robot = FakeRobot(faults.free_robot_address())
        self.addCleanup(robot.close)
        node = self.start('scanned_node', faults.node_argv(robot.address))
        session.wait_for(lambda: robot.scripts or not node.running(), 20, 'the control program')
        port = int(re.search(r'follow_command_channel\("[^"]+", (\d+)', robot.scripts[0]).group(1))
        attempts = 200
        scanned = time.monotonic()
        for _ in range(attempts):
            with socket.create_connection(('127.0.0.1', port), timeout=2):
                pass
        took = time.monotonic() - scanned
        time.sleep(1.2)
        self.assertTrue(node.running(), node.output())
        node.stop()
        refusals = [line for line in logged(node.output(), 'WARN') if 'Refused a command connection' in line[1]]
        lines = self.assertThrottled(refusals, 'Refused a command connection from 127.0.0.1: only the robot at %s '
                                               'may connect' % robot.address)
        self.assertLessEqual(len(lines), took + 2, lines)
        self.assertEqual(sum(int(re.search(r'\((\d+) more times', line).group(1)) for line in lines[1:]) + 1,
                         attempts, lines)
        report('command port scan', attempts=attempts, warnings=len(refusals))


if __name__ == '__main__':
    unittest.main()
