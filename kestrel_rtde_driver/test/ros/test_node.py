"""The node kestrel_hardware_interface as a process: its start-up failures, its interrupt and shutdown paths and
its real-time set-up, each with the exact lines it prints and its exit status."""
import os
import subprocess
import sys
import time
import unittest
import xmlrpc.client

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from processes import JOINTS, Master, Node, Robot, node_params, wait_until

MASTER_PORT = 11720
ROBOT = '127.0.7.10'
OLD_ROBOT = '127.0.7.11'
NOWHERE = '127.0.7.12'
STALLING_ROBOT = '127.0.7.13'
LOADED = '[ INFO] [ros.kestrel_rtde_driver.hardware_interface]: Loaded kestrel_rtde_driver hardware_interface'
INIT_FAILED = '[ERROR] [ros.kestrel_rtde_driver]: Could not correctly initialize robot. Exiting'

master = None
robot = None
old_robot = None


def setUpModule():
    global master, robot, old_robot
    master = Master(MASTER_PORT)
    robot = Robot(ROBOT)
    old_robot = Robot(OLD_ROBOT, '--version', '3.15.0')


def tearDownModule():
    for process in (old_robot, robot, master):
        if process:
            process.close()


class Case:
    """One node start in a namespace of its own."""
    count = 0

    def __init__(self, private=None, joints=JOINTS):
        Case.count += 1
        self.namespace = '/case%d' % Case.count
        self.private = self.namespace + '/kestrel_hardware_interface'
        master.set_params(self.private, private or {})
        if joints is not None:
            master.set_params(self.namespace, {'hardware_interface/joints': joints})

    def start(self, test, wrapper=()):
        node = Node(self.namespace, wrapper)
        test.addCleanup(node.kill)
        return node


def connected(**overrides):
    params = node_params(ROBOT)
    params.update(overrides)
    return params


TOOL = {'use_tool_communication': True, 'tool_voltage': 24, 'tool_parity': 0, 'tool_baud_rate': 115200,
        'tool_stop_bits': 1, 'tool_rx_idle_chars': 2, 'tool_tx_idle_chars': 4}


class StartUpFailures(unittest.TestCase):
    def run_failing(self, case):
        node = case.start(self)
        status = node.finish(60)
        return status, node.stderr, node.stdout

    def test_each_failure_is_reported_and_ends_the_node_with_status_1(self):
        files = {k: v for k, v in node_params(ROBOT).items() if k.endswith('_file')}
        cases = [
            # (what, private parameters, joints, lines expected on standard error, in this order, with "{ns}")
            ('no parameters', {}, None,
             ['[ERROR] [ros.kestrel_rtde_driver]: Required parameter {ns}/kestrel_hardware_interface/script_file '
              'not given.', INIT_FAILED]),
            ('only the three files', files, None,
             ['[ERROR] [ros.kestrel_rtde_driver]: Required parameter {ns}/kestrel_hardware_interface/tool_voltage '
              'not given.', INIT_FAILED]),
            ('tool value out of range', dict(connected(), **dict(TOOL, tool_stop_bits=3)), JOINTS,
             ['[ERROR] [ros.kestrel_rtde_driver]: Tool parameter {ns}/kestrel_hardware_interface/tool_stop_bits is 3: '
              'Given data is out of range', INIT_FAILED]),
            ('refused baud rate', dict(connected(), **dict(TOOL, tool_baud_rate=1234)), JOINTS, []),
            ('missing joint list', connected(), None,
             ['[ERROR] [ros.kestrel_rtde_driver]: Cannot find required parameter {ns}/hardware_interface/joints on '
              'the parameter server.']),
            ('five joints', connected(), JOINTS[:5],
             ['[ERROR] [ros.kestrel_rtde_driver]: Parameter {ns}/hardware_interface/joints names 5 joints, but the '
              'robot has 6.', INIT_FAILED]),
            ('tool communication on an old controller', dict(node_params(OLD_ROBOT), **TOOL), JOINTS,
             ["See parameter '{ns}/kestrel_hardware_interface/use_tool_communication'.", INIT_FAILED]),
            ('robot unreachable', node_params(NOWHERE), JOINTS, [NOWHERE, INIT_FAILED]),
        ]
        for what, private, joints, expected in cases:
            with self.subTest(what):
                case = Case(private, joints)
                status, stderr, stdout = self.run_failing(case)
                self.assertEqual(status, 1, '\n'.join(stderr))
                # Lines appear in order; a line that is only a part is matched within one line.
                position = 0
                for line in (e.format(ns=case.namespace) for e in expected):
                    matches = [i for i, l in enumerate(stderr) if i >= position and (l == line or
                               (not line.startswith('[') and line in l))]
                    self.assertTrue(matches, '%r not in\n%s' % (line, '\n'.join(stderr)))
                    position = matches[0] + 1
                self.assertNotIn(LOADED, stdout)
                if what == 'refused baud rate':
                    self.assertTrue(any('1234' in l for l in stderr), '\n'.join(stderr))
                # Each fault is said once.
                for line in (e.format(ns=case.namespace) for e in expected if e.startswith('[')):
                    self.assertEqual(stderr.count(line), 1, '\n'.join(stderr))

    def test_refused_driver_gives_one_fatal_line(self):
        case = Case(node_params(NOWHERE))
        status, stderr, _ = self.run_failing(case)
        self.assertEqual(status, 1)
        fatal = [l for l in stderr if l.startswith('[FATAL]')]
        self.assertEqual(len(fatal), 1, '\n'.join(stderr))
        self.assertIn('[FATAL] [ros.kestrel_rtde_driver]: ', fatal[0])


class Running(unittest.TestCase):
    def start_connected(self, address=ROBOT, wrapper=()):
        node = Case(node_params(address)).start(self, wrapper)
        self.assertTrue(node.wait_until_serving(master), '\n'.join(node.stderr))
        return node

    def test_interrupt_prints_its_line_and_exits_with_the_signal_number(self):
        node = self.start_connected()
        time.sleep(1.0)
        self.assertEqual(node.interrupt(10), 2, '\n'.join(node.stderr))
        self.assertIn('Interrupt signal (2) received.', node.stdout)
        self.assertIn(LOADED, node.stdout)
        self.assertFalse(any('Shutting down.' in l for l in node.stdout))

    def test_interrupt_while_the_robot_sends_nothing_does_not_hang(self):
        # A robot of its own: it keeps the stalled session, and refuses a new one, until the stall is over.
        stalling = Robot(STALLING_ROBOT)
        self.addCleanup(stalling.close)
        node = self.start_connected(STALLING_ROBOT)
        stalling.dashboard('stall_rtde 30000')
        time.sleep(0.5)
        started = time.monotonic()
        self.assertEqual(node.interrupt(25), 2, '\n'.join(node.stderr))
        self.assertLess(time.monotonic() - started, 15.0)
        self.assertIn('Interrupt signal (2) received.', node.stdout)

    def test_ros_shutdown_ends_the_node_with_status_0(self):
        node = self.start_connected()
        node_name = node.namespace + '/kestrel_hardware_interface'
        uri = master.node_uri(node_name)
        self.assertIsNotNone(uri)
        xmlrpc.client.ServerProxy(uri).shutdown('/test', 'test over')
        self.assertEqual(node.finish(20), 0, '\n'.join(node.stderr))
        # "Shutting down." is logged too, but rosconsole prints nothing once ROS has shut down.
        self.assertFalse(any('Interrupt signal' in l for l in node.stdout))

    def test_scheduling_messages_follow_the_kernels_real_time_flag(self):
        if subprocess.call(['unshare', '-m', 'true'], stderr=subprocess.DEVNULL) != 0:
            self.skipTest('no mount namespace for a real-time flag file')
        fake_kernel = ['unshare', '-m', 'sh', '-c',
                       'mount -t tmpfs none /sys/kernel && echo 1 > /sys/kernel/realtime && exec "$@"', 'sh']
        cases = [
            ('no flag file', (), []),
            ('allowed', fake_kernel, ['[ INFO] [ros.kestrel_rtde_driver]: Main thread: SCHED_FIFO OK',
                                      '[ INFO] [ros.kestrel_rtde_driver]: Main thread priority is 99']),
            ('not allowed', fake_kernel + ['setpriv', '--inh-caps=-sys_nice', '--bounding-set=-sys_nice'],
             ['[ERROR] [ros.kestrel_rtde_driver]: Unsuccessful in setting main thread realtime priority. '
              'Error code: 1',
              '[ERROR] [ros.kestrel_rtde_driver]: Main thread: Scheduling is NOT SCHED_FIFO!',
              '[ INFO] [ros.kestrel_rtde_driver]: Main thread priority is 0']),
        ]
        for what, wrapper, expected in cases:
            with self.subTest(what):
                node = self.start_connected(wrapper=wrapper)
                time.sleep(0.5)
                self.assertEqual(node.interrupt(10), 2)
                lines = [l for l in node.stdout + node.stderr if 'Main thread' in l or 'Unsuccessful' in l]
                self.assertEqual(sorted(lines), sorted(expected))


if __name__ == '__main__':
    unittest.main()
