"""What the end-to-end tests share: a test case with a master and a robot address of its own, and the ROS
command-line tools pointed at them."""
import os
import subprocess
import tempfile
import unittest

import yaml
from kestrel_rtde_driver import session

MASTER_PORTS = range(11910, 12000)
ROBOT_ADDRESSES = ['127.0.9.%d' % i for i in range(1, 200)]


def joints_of(answer):
    """The positions of the robot dashboard's "joints" answer."""
    return [float(q) for q in answer.split(None, 1)[-1].split(',')]


def free_robot_address(taken=()):
    """A robot address whose ports are free, other than those taken by the caller's other robots."""
    return session.robot_address(ROBOT_ADDRESSES, taken)


class RosTestCase(unittest.TestCase):
    """A ROS master for the test class, and the command-line tools pointed at it."""

    @classmethod
    def setUpClass(cls):
        cls.log_dir = tempfile.mkdtemp(prefix='kestrel_e2e_')
        port = session.master_port(MASTER_PORTS)
        # make run_tests runs the tests inside the workspace's environment.
        cls.env = session.session_environment(os.environ, port, os.path.join(cls.log_dir, 'ros_home'))
        cls.master = session.Master(cls.env, cls.log_dir)
        cls.children = [cls.master]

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
        child = session.Child(name, argv, cls.env, cls.log_dir)
        cls.children.append(child)
        return child

    def clear_params(self, *names):
        self.master.delete_params(*names)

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
