#!/usr/bin/python3
"""How kestrel_hardware_interface ends, one row per case: a bad configuration, refused tool settings, joint names
missing or wrong, a robot that refuses, does not answer, is too old or answers a recipe the node cannot read, a
signal in each state that waits for the robot and while cycling, a ROS shutdown, the real-time set-up; each with its
exit status and the lines it prints. And an interrupt at any moment from start-up to cycling.

Every row starts the node with rosrun, as a user would, in a namespace of its own."""
import collections
import os
import random
import re
import shutil
import signal
import socket
import subprocess
import sys
import time
import unittest

from kestrel_rtde_driver import session
from kestrel_rtde_driver.session import JOINTS, NODE, RTDE_PORT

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
LOADED = '[ INFO] [ros.kestrel_rtde_driver.hardware_interface]: Loaded kestrel_rtde_driver hardware_interface'
INIT_FAILED = '[ERROR] [ros.kestrel_rtde_driver]: Could not correctly initialize robot. Exiting'
PRIVATE = '{ns}' + NODE
# The lines that end a run of faulty cycles: an interrupt or a shutdown starts none.
EPISODE_ENDS = ['are back after', 'usable again after', 'fit a command frame again after']
TOOL = {'use_tool_communication': True, 'tool_voltage': 24, 'tool_parity': 0, 'tool_baud_rate': 115200,
        'tool_stop_bits': 1, 'tool_rx_idle_chars': 2, 'tool_tx_idle_chars': 4}
GOOD_TOOL = dict(TOOL, tool_voltage=0)
SHUTDOWN = 'ROS shutdown'
# Shows the node a real-time kernel (/sys/kernel/realtime reading 1) in a mount namespace of its own.
FAKE_KERNEL = ['unshare', '-m', 'sh', '-c',
               'mount -t tmpfs none /sys/kernel && echo 1 > /sys/kernel/realtime && exec "$@"', 'sh']
NO_SYS_NICE = ['setpriv', '--inh-caps=-sys_nice', '--bounding-set=-sys_nice']


class Row(collections.namedtuple('Row', 'what params joints wrapper until end wait status said once absent within '
                                        'check')):
    """One way for the node to end.

    params(test): the node's private parameters (test.fake_robot() and the like give it a robot of its own);
    joints: the joint names in the node's namespace (None: not set); wrapper: what runs the node (a command line
    prefix); until(test, node): brings the running node to the state to end it in; end: the signal sent then,
    SHUTDOWN for rosnode kill, None when the node ends by itself; wait: seconds for it to end; status: its exit
    status; said: texts in the output in this order ({ns}: its namespace, {p[name]}: a parameter; a text that
    starts with "[" is a whole line); once: texts said exactly once; absent: texts never said; within: seconds
    from the end (or the start) to the exit; check(test, node, output): what else holds."""


def row(what, params, status, joints=JOINTS, wrapper=(), until=None, end=None, wait=60, said=(), once=(), absent=(),
        within=None, check=None):
    return Row(what, params, joints, list(wrapper), until, end, wait, status, list(said), list(once), list(absent),
               within, check)


def fatal_lines(output):
    return [line for line in output.splitlines() if '[FATAL]' in line]


def one_fatal(*texts):
    """Exactly one fatal line, holding every text ({p[name]}: a parameter)."""
    def check(test, node, output):
        fatal = fatal_lines(output)
        test.assertEqual(len(fatal), 1, output)
        for text in texts:
            test.assertIn(test.formatted(text), fatal[0], output)
    return check


def refused_tool_settings(*refused):
    """Each refused setting is named once, with the value given, in an error line of its own, before anything
    reaches the robot."""
    def check(test, node, output):
        errors = [line for line in output.splitlines() if '[ERROR]' in line]
        for name, value in refused:
            test.assertIn(1, [line.count('%s/%s is %d: Given data is out of range' % (test.ns + NODE, name, value))
                              for line in errors], output)
        test.assertEqual(len(errors), len(refused) + 1, output)
        # A negative setting named as its unsigned wrap-around (4294967295 for -1).
        test.assertNotRegex(output, r'\b4294\d{6}\b')
        test.assertNotIn('Connected to the robot', output)
    return check


def recipe_field_missing(field):
    """A fatal line naming the field, before the program is sent."""
    def check(test, node, output):
        fatal = fatal_lines(output)
        test.assertEqual(len(fatal), 1, output)
        test.assertRegex(fatal[0], r"field '%s' expected [A-Z0-9]+, answered missing" % field)
        test.assertEqual(test.dashboard('scripts'), test.scripts_before)
    return check


def recipe_field_refused(field, expected, answered):
    def check(test, node, output):
        one_fatal("field '%s' expected %s, answered %s" % (field, expected, answered))(test, node, output)
        test.assertEqual(test.fake.scripts, [])
        test.assertNotIn('bad_get', output)
    return check


def program_ended(test, node, output):
    """The end-of-program frame went out before the node closed the command connection."""
    session.wait_for(lambda: test.robot.output().count('the program ended') > test.programs_ended, 5,
                     'the robot to end the program')


def loaded_and_program_ended(test, node, output):
    test.assertIn(LOADED, output)
    program_ended(test, node, output)


def scheduling_lines(*expected):
    def check(test, node, output):
        lines = [line for line in output.splitlines() if 'Main thread' in line or 'Unsuccessful' in line]
        test.assertEqual(sorted(lines), sorted(expected))
    return check


def connected(test, **overrides):
    """The node's parameters for the class's simulated robot, tool communication off."""
    return dict(session.node_params(test.robot_address), **overrides)


def no_tool(**overrides):
    """The three files and tool communication off, for a node that fails before it connects."""
    return lambda test: dict({k: v for k, v in session.node_params('').items() if k != 'robot_ip'}, **overrides)


def tool(**changed):
    """Good tool settings for the class's robot but for those changed."""
    return lambda test: connected(test, **dict(GOOD_TOOL, **changed))


def out_of_range(name, value):
    return '%s/%s is %d: Given data is out of range' % (PRIVATE, name, value)


def cycling(test, node):
    test.wait_for_io_states(node)


def serving(test, node):
    test.assertTrue(session.serving(test.master, node, test.ns + NODE + '/hand_back_control'), node.output())


def serving_a_moment(test, node):
    serving(test, node)
    time.sleep(0.5)


def stalled_stream(test, node):
    serving(test, node)
    test.own_dashboard('stall_rtde 30000')
    time.sleep(0.5)


def connected_a_second(test, node):
    """Until the node has connected to its robot, and another second."""
    session.wait_for(lambda: test.fake.rtde_connections > 0 or not node.running(), 20,
                     'the node to connect to %s' % test.fake.address)
    test.assertTrue(node.running(), node.output())
    time.sleep(1.0)


def reconnecting_to_a_slow_robot(test, node):
    test.wait_for_io_states(node)
    test.fake.close()
    test.fake_robot(test.fake.address, reply_delay=1.9)
    connected_a_second(test, node)


def reconnecting_to_no_robot(test, node):
    test.wait_for_io_states(node)
    test.fake.close()
    session.wait_for(lambda: LOST in node.output(), 10, 'the node to notice the loss')
    time.sleep(1.2)


def recipe_changed_on_reconnection(test, node):
    test.wait_for_io_states(node)
    test.fake.close()
    test.fake_robot(test.fake.address, answers={'runtime_state': 'UINT8'})


def signal_rows():
    waits = [
        # what, the robot, how the node is brought there
        ('start-up with a slow robot', dict(reply_delay=1.9), connected_a_second),
        ('start-up with a stalled handshake', dict(stall_after='connect'), connected_a_second),
        ('reconnecting to a slow robot', {}, reconnecting_to_a_slow_robot),
        ('reconnecting to no robot', {}, reconnecting_to_no_robot),
    ]
    return [row('%s, signal %d' % (what, signum), lambda test, behaviour=behaviour: test.fake_robot(**behaviour),
                EXIT_STATUS[signum], until=until, end=signum, wait=10, within=SIGNAL_TO_EXIT,
                said=['Interrupt signal (%d) received.' % signum], absent=['[FATAL]'])
            for what, behaviour, until in waits for signum in (signal.SIGINT, signal.SIGTERM)]


ROWS = [
    # The configuration, read and checked before anything connects.
    row('no parameter at all', lambda test: {}, 1, joints=None,
        said=['[ERROR] [ros.kestrel_rtde_driver]: Required parameter %s/script_file not given.' % PRIVATE,
              INIT_FAILED],
        once=['[ERROR] [ros.kestrel_rtde_driver]: Required parameter %s/script_file not given.' % PRIVATE,
              INIT_FAILED],
        absent=[LOADED]),
    row('only the files: tool communication is on by default',
        lambda test: {k: v for k, v in session.node_params('').items() if k.endswith('_file')}, 1, joints=None,
        said=['[ERROR] [ros.kestrel_rtde_driver]: Required parameter %s/tool_voltage not given.' % PRIVATE,
              INIT_FAILED],
        once=['[ERROR] [ros.kestrel_rtde_driver]: Required parameter %s/tool_voltage not given.' % PRIVATE,
              INIT_FAILED],
        absent=[LOADED]),
    row('a recipe file that does not exist', no_tool(output_recipe_file='/nonexistent/out.txt'), 1,
        said=["'/nonexistent/out.txt' cannot be read", INIT_FAILED]),
    # Reading a FIFO or a device would wait for a writer or never end.
    row('a FIFO as recipe file', lambda test: no_tool(input_recipe_file=test.fifo())(test), 1,
        said=["Recipe file '{p[input_recipe_file]}' is not a regular file", INIT_FAILED]),
    row('a folder as script file',
        lambda test: no_tool(script_file=os.path.dirname(session.node_params('')['script_file']))(test), 1,
        said=["Script file '{p[script_file]}' is not a regular file", INIT_FAILED]),
    row('a tool value out of range', tool(tool_voltage=24, tool_stop_bits=3), 1,
        said=['[ERROR] [ros.kestrel_rtde_driver]: Tool parameter %s' % out_of_range('tool_stop_bits', 3),
              INIT_FAILED],
        once=['[ERROR] [ros.kestrel_rtde_driver]: Tool parameter %s' % out_of_range('tool_stop_bits', 3),
              INIT_FAILED],
        absent=[LOADED]),
    row('a refused baud rate', tool(tool_voltage=24, tool_baud_rate=1234), 1, said=['1234'], absent=[LOADED]),
    row('a voltage between the steps', tool(tool_voltage=13), 1, said=[INIT_FAILED],
        check=refused_tool_settings(('tool_voltage', 13))),
    row('a negative voltage', tool(tool_voltage=-1), 1, said=[INIT_FAILED],
        check=refused_tool_settings(('tool_voltage', -1))),
    row('a parity past even', tool(tool_parity=3), 1, said=[INIT_FAILED],
        check=refused_tool_settings(('tool_parity', 3))),
    row('a negative baud rate', tool(tool_baud_rate=-9600), 1, said=[INIT_FAILED],
        check=refused_tool_settings(('tool_baud_rate', -9600))),
    row('a baud rate off the list', tool(tool_baud_rate=1200), 1, said=[INIT_FAILED],
        check=refused_tool_settings(('tool_baud_rate', 1200))),
    row('stop bits, idle characters', tool(tool_stop_bits=3, tool_rx_idle_chars=0, tool_tx_idle_chars=41), 1,
        said=[INIT_FAILED],
        check=refused_tool_settings(('tool_stop_bits', 3), ('tool_rx_idle_chars', 0), ('tool_tx_idle_chars', 41))),
    row('every tool setting refused at once', tool(tool_voltage=25, tool_parity=-2, tool_stop_bits=-1), 1,
        said=[INIT_FAILED],
        check=refused_tool_settings(('tool_voltage', 25), ('tool_parity', -2), ('tool_stop_bits', -1))),

    # The joint names, read once connected.
    row('no joint names', connected, 1, joints=None,
        said=['[ERROR] [ros.kestrel_rtde_driver]: Cannot find required parameter {ns}/hardware_interface/joints on '
              'the parameter server.'],
        once=['[ERROR] [ros.kestrel_rtde_driver]: Cannot find required parameter {ns}/hardware_interface/joints on '
              'the parameter server.']),
    row('joint names not a list', connected, 1, joints=42,
        once=['Cannot find required parameter {ns}/hardware_interface/joints on the parameter server.']),
    row('five joints', connected, 1, joints=JOINTS[:5],
        said=['[ERROR] [ros.kestrel_rtde_driver]: Parameter {ns}/hardware_interface/joints names 5 joints, but the '
              'robot has 6.', INIT_FAILED],
        once=['[ERROR] [ros.kestrel_rtde_driver]: Parameter {ns}/hardware_interface/joints names 5 joints, but the '
              'robot has 6.', INIT_FAILED],
        absent=[LOADED]),

    # The robot.
    row('tool communication on an old controller', lambda test: dict(session.node_params(test.old_robot), **TOOL),
        1, said=["See parameter '%s/use_tool_communication'." % PRIVATE, INIT_FAILED], absent=[LOADED]),
    row('a robot address that refuses', lambda test: session.node_params(faults.free_robot_address()), 1, wait=15,
        within=10.0,
        said=['Could not connect to {p[robot_ip]}:%d' % RTDE_PORT, INIT_FAILED], absent=[LOADED],
        check=one_fatal('[FATAL] [ros.kestrel_rtde_driver]: ', '{p[robot_ip]}:%d' % RTDE_PORT,
                        'Connection refused')),
    row('a robot address that does not answer', lambda test: session.node_params(test.silent_robot()), 1, wait=15,
        within=10.0, check=one_fatal('{p[robot_ip]}:%d' % RTDE_PORT, 'timed out after 2000 ms')),
] + [
    row('an output recipe without %s' % field, lambda test, field=field: connected(
        test, output_recipe_file=test.recipe_without(field)), 1, said=["field '%s' expected " % field],
        check=recipe_field_missing(field))
    for field in ('actual_q', 'runtime_state', 'actual_digital_input_bits', 'tool_temperature')
] + [
    row('%s answered %s' % (field, answered), lambda test, field=field, answered=answered: test.fake_robot(
        answers={field: answered}), 1, wait=15, check=recipe_field_refused(field, expected, answered))
    for field, answered, expected in [
        # field, the type that the robot answers, the type that the node reads
        ('actual_q', 'DOUBLE', 'VECTOR6D'),
        ('actual_q', 'VECTOR6INT32', 'VECTOR6D'),
        ('runtime_state', 'UINT8', 'UINT32'),
        ('actual_digital_input_bits', 'UINT32', 'UINT64'),
        ('tool_output_voltage', 'DOUBLE', 'INT32'),
    ]
] + [
    row('a recipe that changed on a reconnection', lambda test: test.fake_robot(), 1, wait=15,
        until=recipe_changed_on_reconnection,
        check=recipe_field_refused('runtime_state', 'UINT32', 'UINT8')),
] + signal_rows() + [
    # Signals and a shutdown while cycling.
    row('SIGINT while cycling', connected, 2, until=cycling, end=signal.SIGINT, wait=30,
        said=['Interrupt signal (2) received.'], absent=['Shutting down.'] + EPISODE_ENDS,
        check=loaded_and_program_ended),
    row('SIGTERM while cycling', connected, 128 + signal.SIGTERM, until=cycling, end=signal.SIGTERM, wait=30,
        said=['Interrupt signal (15) received.'], absent=['Shutting down.'] + EPISODE_ENDS, check=program_ended),
    # A robot of its own: it keeps the stalled session, and refuses a new one, until the stall is over.
    row('SIGINT while the robot sends nothing', lambda test: session.node_params(test.own_robot()), 2,
        until=stalled_stream, end=signal.SIGINT, wait=25, within=15.0, said=['Interrupt signal (2) received.']),
    row('a ROS shutdown', connected, 0, until=cycling, end=SHUTDOWN, wait=30,
        said=['[ WARN] [ros.roscpp]: Shutdown request received.',
              '[ WARN] [ros.roscpp]: Reason given for shutdown: [user request]', 'Shutting down.'],
        once=['Shutting down.'], absent=['Interrupt signal'] + EPISODE_ENDS),

    # The real-time set-up, by the kernel's real-time flag.
    row('scheduling without the real-time flag', connected, 2, until=serving_a_moment, end=signal.SIGINT, wait=10,
        check=scheduling_lines()),
    row('scheduling allowed', lambda test: test.with_fake_kernel(connected(test)), 2, wrapper=FAKE_KERNEL,
        until=serving_a_moment, end=signal.SIGINT, wait=10,
        check=scheduling_lines('[ INFO] [ros.kestrel_rtde_driver]: Main thread: SCHED_FIFO OK',
                               '[ INFO] [ros.kestrel_rtde_driver]: Main thread priority is 99')),
    row('scheduling not allowed', lambda test: test.with_fake_kernel(connected(test)), 2,
        wrapper=FAKE_KERNEL + NO_SYS_NICE, until=serving_a_moment, end=signal.SIGINT, wait=10,
        check=scheduling_lines('[ERROR] [ros.kestrel_rtde_driver]: Unsuccessful in setting main thread realtime '
                               'priority. Error code: 1',
                               '[ERROR] [ros.kestrel_rtde_driver]: Main thread: Scheduling is NOT SCHED_FIFO!',
                               '[ INFO] [ros.kestrel_rtde_driver]: Main thread priority is 0')),
]


class NodeExitTest(faults.FaultTestCase):

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.env.update(session.WHOLE_LINES)
        cls.old_robot = faults.free_robot_address(taken=[cls.robot_address])
        cls.start('old_robot', session.robot_argv(cls.old_robot, '--version', '3.15.0'))
        session.Dashboard.when_up(cls.old_robot).close()
        cls.runs = 0
        cls.seconds_to_exit = collections.defaultdict(dict)

    @classmethod
    def tearDownClass(cls):
        for what, took in cls.seconds_to_exit.items():
            report(what, runs=len(took), seconds_to_exit=took)
        super().tearDownClass()

    def start_node(self, argv):
        NodeExitTest.runs += 1
        return self.start('node_%03d' % self.runs, argv)

    def run_row(self, case):
        """Starts the node as the row says, ends it so and checks how it ended."""
        self.ns = '/exit_%d' % (NodeExitTest.runs + 1)
        self.params = case.params(self)
        if case.joints is not None:
            self.master.set_params(self.ns + '/hardware_interface/', {'joints': case.joints})
        self.scripts_before = self.dashboard('scripts')
        started = time.monotonic()
        node = self.start_node(case.wrapper + session.node_argv(self.params, self.ns))
        self.addCleanup(node.stop, 1.0)
        if case.until:
            case.until(self, node)
        self.programs_ended = self.robot.output().count('the program ended')
        if case.end == SHUTDOWN:
            ended = time.monotonic()
            self.run_tool('rosnode', 'kill', self.ns + NODE)
        elif case.end:
            ended = time.monotonic()
            node.signal(case.end)
        else:
            ended = started
        status = node.wait(case.wait)
        took = time.monotonic() - ended
        output = '\n'.join(session.Child.lines(node.output())) + (self.stacks(node) if status is None else '')
        self.assertEqual(status, case.status, output)
        position = 0
        # Texts appear in this order; one that is only a part is found within one line.
        lines = output.splitlines()
        for text in (self.formatted(t) for t in case.said):
            matches = [i for i, line in enumerate(lines) if i >= position and (
                line == text if text.startswith('[') else text in line)]
            self.assertTrue(matches, '%r not in\n%s' % (text, output))
            position = matches[0] + 1
        for text in (self.formatted(t) for t in case.once):
            self.assertEqual(output.count(text), 1, '%r not once in\n%s' % (text, output))
        for text in (self.formatted(t) for t in case.absent):
            self.assertNotIn(text, output)
        self.assertNoSanitizerReport(output)
        if case.within is not None:
            figure = 'signals while waiting for the robot' if case.end else 'bad robot addresses'
            self.seconds_to_exit[figure][case.what] = round(took, 3)
            if faults.TIMING:
                self.assertLess(took, case.within, output)
        if case.check:
            case.check(self, node, output)

    def formatted(self, text):
        return text.format(ns=self.ns, p=self.params)

    # What the rows start the node with.

    def fake_robot(self, address=None, **behaviour):
        """A scripted robot of the row's own; the node's parameters for it."""
        self.fake = FakeRobot(address or faults.free_robot_address(), **behaviour)
        self.addCleanup(self.fake.close)
        return session.node_params(self.fake.address)

    def own_robot(self):
        """A simulated robot of the row's own, and its dashboard (own_dashboard)."""
        address = faults.free_robot_address()
        robot = session.Child('own_robot_%d' % NodeExitTest.runs, session.robot_argv(address), self.env,
                              self.log_dir)
        self.addCleanup(robot.stop)
        self.own_dashboard = session.Dashboard.when_up(address)
        self.addCleanup(self.own_dashboard.close)
        return address

    def silent_robot(self):
        """An address whose RTDE port takes no connection: its accept queue is full, so connecting times out."""
        address = faults.free_robot_address()
        listener = socket.socket()
        listener.bind((address, RTDE_PORT))
        listener.listen(0)
        filler = socket.create_connection((address, RTDE_PORT))
        self.addCleanup(filler.close)
        self.addCleanup(listener.close)
        return address

    def fifo(self):
        path = os.path.join(self.log_dir, 'recipe.fifo')
        if not os.path.exists(path):
            os.mkfifo(path)
        return path

    def recipe_without(self, field):
        with open(session.node_params('')['output_recipe_file']) as shipped:
            fields = [line for line in shipped.read().splitlines() if line and not line.startswith('#')]
        recipe = os.path.join(self.log_dir, 'without_%s.txt' % field)
        with open(recipe, 'w') as out:
            out.write('\n'.join(f for f in fields if f != field) + '\n')
        return recipe

    def with_fake_kernel(self, params):
        if subprocess.call(['unshare', '-m', 'true'], stderr=subprocess.DEVNULL) != 0:
            self.skipTest('no mount namespace for a real-time flag file')
        return params

    def wait_for_io_states(self, node):
        import rospy
        from ur_msgs.msg import IOStates
        rospy.wait_for_message(self.ns + NODE + '/io_states', IOStates, timeout=60)
        self.assertTrue(node.running(), node.output())

    @staticmethod
    def stacks(node):
        """What every thread of a node that does not end is doing, where gdb is at hand."""
        if not shutil.which('gdb'):
            return ''
        return subprocess.run(['gdb', '-p', str(node.process.pid), '-batch', '-ex', 'thread apply all bt'],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, universal_newlines=True).stdout

    # Beside the table: interrupts at random moments.

    def seconds_to_cycling(self):
        started = time.monotonic()
        self.ns = ''
        node = self.start_node(faults.node_argv(self.robot_address))
        self.wait_for_io_states(node)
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
                node = self.start_node(faults.node_argv(self.robot_address))
                time.sleep(moment)
                interrupted = time.monotonic()
                node.signal(signal.SIGINT)
                status = node.wait(10)
                took = time.monotonic() - interrupted
                output = node.output() + (self.stacks(node) if status is None else '')
                statuses[status] += 1
                slowest = max(slowest, took)
                if faults.TIMING:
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


def add_rows(cls, rows):
    """A test method of cls for each row, named after it."""
    for case in rows:
        def test(self, case=case):
            self.run_row(case)
        test.__name__ = 'test_' + re.sub(r'[^a-z0-9]+', '_', case.what.lower()).strip('_')
        test.__doc__ = case.what
        assert not hasattr(cls, test.__name__), 'two rows named ' + test.__name__
        setattr(cls, test.__name__, test)


add_rows(NodeExitTest, ROWS)


if __name__ == '__main__':
    unittest.main()
