"""What the end-to-end tests share: a master and a robot address of their own, and the ROS command-line tools."""
import fcntl
import os
import random
import subprocess
import sys
import tempfile
import unittest
import xmlrpc.client
import zlib

import yaml

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
                                'scripts'))
import robot_session  # noqa: E402

NODE = '/kestrel_hardware_interface'
MASTER_PORTS = range(11910, 12000)
ROBOT_ADDRESSES = ['127.0.9.%d' % i for i in range(1, 200)]
# Outside every range that tests and benchmarks start robots on: nothing ever listens there, also while other
# tests run in parallel.
NO_ROBOT_ADDRESS = '127.0.8.1'
JOINTS = ['joint_%d' % i for i in range(1, 7)]


def joints_of(answer):
    """The positions of the robot dashboard's "joints" answer."""
    return [float(q) for q in answer.split(None, 1)[-1].split(',')]


# Parallel test processes of one source tree reserve what they pick here: probing alone lets two of them take
# the same port between one's probe and its bind.
RESERVATIONS = os.path.join(tempfile.gettempdir(), 'kestrel-test-reservations-%08x' % (
    zlib.crc32(os.path.abspath(__file__).encode())))
_reserved = {}


def reserve(candidate):
    """True when candidate is this process's: a lock on a file of its name, held until the process ends."""
    name = str(candidate)
    if name in _reserved:
        return True
    os.makedirs(RESERVATIONS, exist_ok=True)
    fd = os.open(os.path.join(RESERVATIONS, name), os.O_CREAT | os.O_RDWR | os.O_CLOEXEC, 0o666)
    try:
        fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
    except BlockingIOError:
        os.close(fd)
        return False
    _reserved[name] = fd
    return True


def pick(candidates, free):
    """A candidate that no parallel test process holds and for which free() holds, tried from a random start."""
    start = random.randrange(len(candidates))
    for candidate in list(candidates[start:]) + list(candidates[:start]):
        if reserve(candidate) and free(candidate):
            return candidate
    raise RuntimeError('none of %s..%s is free' % (candidates[0], candidates[-1]))


def free_robot_address(taken=()):
    """A robot address whose ports are free, other than those taken by the caller's other robots."""
    return pick(ROBOT_ADDRESSES, lambda a: a not in taken and all(
        robot_session.port_is_free(a, p) for p in (robot_session.RTDE_PORT, 41011, robot_session.DASHBOARD_PORT)))


class RosTestCase(unittest.TestCase):
    """A ROS master for the test class, and the command-line tools pointed at it."""

    @classmethod
    def setUpClass(cls):
        cls.log_dir = tempfile.mkdtemp(prefix='kestrel_e2e_')
        port = pick(MASTER_PORTS, lambda p: robot_session.port_is_free('', p))
        # make run_tests runs the tests inside the workspace's environment.
        cls.env = robot_session.session_environment(os.environ, port, os.path.join(cls.log_dir, 'ros_home'))
        cls.children = [robot_session.Master(cls.env, cls.log_dir)]

    @classmethod
    def tearDownClass(cls):
        for child in reversed(cls.children):
            child.stop()

    @classmethod
    def join_graph(cls, name):
        """Makes the test process a node (name, made unique) of the class's graph, with a TF buffer that listens."""
        import rospy
        import tf2_ros
        os.environ.update(cls.env)
        rospy.init_node(name, anonymous=True, disable_signals=True)
        cls.tf = tf2_ros.Buffer()
        cls.tf_listener = tf2_ros.TransformListener(cls.tf)

    @classmethod
    def start(cls, name, argv):
        child = robot_session.Child(name, argv, cls.env, cls.log_dir)
        cls.children.append(child)
        return child

    def clear_params(self, *names):
        with xmlrpc.client.ServerProxy(self.env['ROS_MASTER_URI']) as master:
            for name in names:
                master.deleteParam('/e2e_test', name)

    def run_tool(self, *argv, timeout=30):
        """Runs a ROS command-line tool as a user would; returns its standard output."""
        done = subprocess.run(argv, env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              universal_newlines=True, timeout=timeout)
        self.assertEqual(done.returncode, 0, '%s failed:\n%s%s' % (' '.join(argv), done.stdout, done.stderr))
        return done.stdout

    def call(self, service, request=''):
        """rosservice call, with the answer parsed from its YAML."""
        args = ['rosservice', 'call', service] + ([request] if request else [])
        return yaml.safe_load(self.run_tool(*args))

    def send_trajectory(self, ns, joints, target, seconds):
        """A one-point trajectory to the trajectory controller of the arm in namespace ns ('' for one alone)."""
        self.run_tool('rostopic', 'pub', '-1', ns + '/scaled_pos_joint_traj_controller/command',
                      'trajectory_msgs/JointTrajectory',
                      '{joint_names: [%s], points: [{positions: [%s], time_from_start: {secs: %d}}]}'
                      % (', '.join(joints), ', '.join(repr(q) for q in target), seconds))

    def echo(self, topic):
        """One message of a topic through rostopic echo, parsed from its YAML."""
        return yaml.safe_load(self.run_tool('rostopic', 'echo', '-n', '1', topic).split('\n---')[0])
