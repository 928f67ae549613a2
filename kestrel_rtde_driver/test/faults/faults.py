"""What the fault tests share: a ROS master and a simulated robot of their own (reliability tests' ports and
addresses), the node started as a user would, and the figures that each test reports.

make test runs a tenth of the full counts; make faults (FAULT_SCALE=1) runs them all and collects the figures in
the file named by FAULT_REPORT."""
import os
import signal
import sys
import tempfile
import time
import xmlrpc.client

from kestrel_rtde_driver import session
from kestrel_rtde_driver.ros_test_case import RosTestCase
from kestrel_rtde_driver.session import JOINTS, NODE  # noqa: F401  (for the tests)

MASTER_PORTS = list(range(12110, 12200))
ROBOT_ADDRESSES = ['127.0.11.%d' % i for i in range(1, 255)]
NO_SAMPLE = 'Could not get fresh data package from robot'
SANITIZER_REPORTS = ('ERROR: AddressSanitizer', 'ERROR: LeakSanitizer', 'runtime error:', 'WARNING: ThreadSanitizer')
SCALE = float(os.environ.get('FAULT_SCALE', '0.1'))
# scripts/sanitize sets FAULT_TIMING=0 under ThreadSanitizer, which slows the node down several times: it may then
# miss samples or the robot's 100 ms watchdog, so what needs the node's real speed is not checked there.
TIMING = os.environ.get('FAULT_TIMING', '1') != '0'


def scaled(full):
    """The count to run of a figure whose full count is full."""
    return max(1, int(round(full * SCALE)))


def near(joints, target, tolerance=1e-5):
    """Equal within tolerance (rad); the command channel carries micro-radians."""
    return all(abs(q - t) < tolerance for q, t in zip(joints, target))


def free_robot_address(taken=()):
    return session.robot_address(ROBOT_ADDRESSES, taken)


def report(test, **figures):
    """Writes one line of figures to stderr, and to the file FAULT_REPORT when that is set."""
    line = '%s: %s' % (test, ', '.join('%s %s' % (name.replace('_', ' '), value) for name, value in figures.items()))
    sys.stderr.write('fault figures: %s\n' % line)
    if os.environ.get('FAULT_REPORT'):
        with open(os.environ['FAULT_REPORT'], 'a') as out:
            out.write(line + '\n')


def node_argv(robot_ip, ns=''):
    """The node's executable with its private parameters on its command line, for a robot without tool
    communication."""
    return session.node_argv(session.node_params(robot_ip), ns, direct=True)


class LogFollower:
    """Counts the lines of a growing log file that hold a text, reading only what was added since the last call."""

    def __init__(self, path, text):
        self.path = path
        self.text = text
        self.offset = 0
        self.count = 0

    def __call__(self):
        with open(self.path, 'rb') as log:
            log.seek(self.offset)
            added = log.read()
        complete = added.rfind(b'\n') + 1
        self.offset += complete
        self.count += added[:complete].count(self.text.encode())
        return self.count


class FaultTestCase(RosTestCase):
    """A master on the reliability tests' ports and a simulated robot for the test class, and rospy in this process
    pointed at the master."""

    @classmethod
    def robot_options(cls):
        return []

    @classmethod
    def setUpClass(cls):
        # A run started in the background inherits SIGINT ignored, and so would every process started from here:
        # a node interrupted before its handler is in place would run on, roslaunch would not stop.
        signal.signal(signal.SIGINT, signal.default_int_handler)
        cls.log_dir = tempfile.mkdtemp(prefix='kestrel_faults_')
        port = session.master_port(MASTER_PORTS)
        cls.env = session.session_environment(os.environ, port, os.path.join(cls.log_dir, 'ros_home'))
        cls.master = session.Master(cls.env, cls.log_dir)
        cls.children = [cls.master]
        cls.robot_address = free_robot_address()
        cls.robot = cls.start('robot', session.robot_argv(cls.robot_address, *cls.robot_options()))
        cls.dashboard = session.Dashboard.when_up(cls.robot_address)
        cls.master.set_params('/hardware_interface/', {'joints': JOINTS})
        os.environ.update(cls.env)
        import rospy
        rospy.init_node('fault_test', anonymous=True, disable_signals=True)

    @classmethod
    def tearDownClass(cls):
        cls.dashboard.close()
        super().tearDownClass()

    def assertNoSanitizerReport(self, output):
        for marker in SANITIZER_REPORTS:
            self.assertNotIn(marker, output)


class BringupTestCase(FaultTestCase):
    """The node with its controllers, through the bring-up launch file, and what it publishes."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        import rospy
        from std_msgs.msg import Bool
        from ur_msgs.msg import IOStates
        cls.program_states = []
        cls.samples = []
        cls.subscribers = [
            rospy.Subscriber(NODE + '/robot_program_running', Bool, lambda m: cls.program_states.append(m.data)),
            rospy.Subscriber(NODE + '/io_states', IOStates, lambda m: cls.samples.append(time.monotonic()),
                             queue_size=1000),
        ]
        cls.launch = cls.start('bringup', ['roslaunch', 'kestrel_rtde_driver', 'kestrel_bringup.launch',
                                           'robot_ip:=' + cls.robot_address])
        cls.wait_until(cls.program_running, 60, 'the robot program to run')
        cls.wait_until(lambda: cls.controller_state('scaled_pos_joint_traj_controller') == 'running', 60,
                       'the spawner to start the controllers')

    @classmethod
    def wait_until(cls, condition, timeout, what):
        try:
            return session.wait_for(condition, timeout, what)
        except TimeoutError as error:
            raise AssertionError('%s; the bring-up said:\n%s' % (error, cls.launch.output()[-5000:]))

    @classmethod
    def program_running(cls):
        return bool(cls.program_states) and cls.program_states[-1]

    @classmethod
    def controller_state(cls, name):
        import rospy
        from controller_manager_msgs.srv import ListControllers
        try:
            listed = rospy.ServiceProxy('/controller_manager/list_controllers', ListControllers)().controller
        except (rospy.ServiceException, rospy.ROSException):
            return None
        return {c.name: c.state for c in listed}.get(name)

    def cycling(self, since=None):
        """True when io_states, published once per cycle with a sample, came within the last 0.2 s (and after
        the monotonic time since)."""
        latest = self.samples[-1] if self.samples else 0.0
        return time.monotonic() - latest < 0.2 and latest > (since or 0.0)

    def robot_joints(self):
        return [float(q) for q in self.dashboard('joints').split(None, 1)[-1].split(',')]

    def publish_trajectory(self, target, seconds):
        """Hands the trajectory controller a one-point trajectory on its command topic."""
        import rospy
        from trajectory_msgs.msg import JointTrajectory, JointTrajectoryPoint
        publisher = rospy.Publisher('/scaled_pos_joint_traj_controller/command', JointTrajectory, queue_size=1,
                                    latch=True)
        publisher.publish(JointTrajectory(joint_names=JOINTS, points=[
            JointTrajectoryPoint(positions=target, time_from_start=rospy.Duration(seconds))]))
        session.wait_for(lambda: publisher.get_num_connections() > 0, 10, 'the controller to subscribe')
        time.sleep(0.2)
        publisher.unregister()

    def assertMovesTo(self, target, seconds=1):
        """The trajectory controller takes the arm to target: it runs and the robot follows its commands."""
        if not TIMING:
            return
        self.publish_trajectory(target, seconds)
        self.wait_until(lambda: near(self.robot_joints(), target, 1e-3), seconds + 10,
                        'the arm to reach %s' % target)

    def node_api(self):
        """The node's ROS slave API, as rosnode uses it."""
        return xmlrpc.client.ServerProxy(self.master.node_uri(NODE))

    def raise_loop_priority(self):
        """Gives the node's control loop (its main thread) the highest SCHED_FIFO priority, as the node does itself
        on a real-time kernel; False where the system does not allow it."""
        with self.node_api() as node:
            _, _, pid = node.getPid('/fault_test')
        try:
            os.sched_setscheduler(pid, os.SCHED_FIFO, os.sched_param(os.sched_get_priority_max(os.SCHED_FIFO)))
        except PermissionError:
            return False
        return True

    def node_output(self):
        return self.launch.output()
