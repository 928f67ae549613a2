"""The processes of the end-to-end benchmarks: a ROS master, the simulated robot with its latency log, the node
as a user starts it, and the controllers that its cycle runs. Addresses 127.0.10.20 and up, master port 12010.

The processes come from kestrel_rtde_driver.session: each in its own process group, its output in a log file,
stopped with SIGINT first.

The node raises its loop to real-time priority only where the kernel reports real-time support
(/sys/kernel/realtime). For runs in that set-up on a kernel without the flag, the node sees the flag in a mount
namespace of its own (which needs root); its code takes the same path as on a real-time kernel.
"""
import os
import socket
import subprocess
import time

import yaml
from catkin.find_in_workspaces import find_in_workspaces
from kestrel_rtde_driver import session

from kestrel_bench import latency

DRIVER_DIR = session.package_dir('kestrel_rtde_driver')

MASTER_PORT = 12010
FIRST_ADDRESS = 20
NODE = session.NODE
# What the cycle runs: the joint state controller and a position controller that commands every cycle.
CONTROLLERS = ['joint_state_controller', 'joint_group_position_controller']
# The ping-pong's ports on the robot's address: the robot's side (in the simulator) and the driver's side (in
# the node); see ping_pong.cpp.
PING_ROBOT_PORT = 41020
PING_NODE_PORT = 41021
PING_LIBRARY = 'libkestrel_bench_ping_pong.so'
# Runs the command with /sys/kernel/realtime reading 1, in a mount namespace that only it sees.
REALTIME_FLAG = ['unshare', '-m', 'sh', '-c',
                 'mount -t tmpfs none /sys/kernel && echo 1 > /sys/kernel/realtime && exec "$@"', 'sh']


def installed(search_dir, path, project=None):
    """The first file of that path in the workspaces' search_dir ('libexec' or 'lib')."""
    found = find_in_workspaces([search_dir], project=project, path=path, first_match_only=True)
    if not found:
        raise RuntimeError('%s is not built; run make bench' % path)
    return found[0]


def listening(port):
    """True when something accepts connections on the port (a finished run's connections do not count)."""
    with socket.socket() as probe:
        return probe.connect_ex(('127.0.0.1', port)) == 0


class Bench:
    """A ROS master for all runs, the node's parameters on it, a fresh robot address for each run, and every
    process started, so that none outlives the benchmark."""

    def __init__(self, log_dir):
        self.log_dir = log_dir
        if listening(MASTER_PORT):
            raise RuntimeError('port %d, the benchmarks\' ROS master, is taken' % MASTER_PORT)
        self.env = session.session_environment(os.environ, MASTER_PORT, os.path.join(log_dir, 'ros_home'))
        # The controller services are called from this process.
        os.environ['ROS_MASTER_URI'] = self.env['ROS_MASTER_URI']
        self.master = session.Master(self.env, log_dir)
        self.children = []
        self.runs = 0
        self.configured = set()
        self.configure('')

    def configure(self, ns):
        """The parameters of a node in the namespace ns ('' or '/arm_2', say), once."""
        if ns in self.configured:
            return
        self.configured.add(ns)
        with open(os.path.join(DRIVER_DIR, 'config', 'kestrel_controllers.yaml')) as config:
            # As the bring-up loads it for an arm without a frame prefix.
            self.set_params(ns + '/', yaml.safe_load(config.read().replace('$(arg tf_prefix)', '')))
        files = session.node_params('')
        del files['robot_ip']
        self.set_params(ns + NODE + '/', files)

    def close(self):
        for child in reversed(self.children):
            child.stop()
        self.master.stop()

    def start(self, name, argv):
        child = session.Child(name, argv, self.env, self.log_dir)
        self.children.append(child)
        return child

    def set_params(self, prefix, values):
        self.master.set_params(prefix, values)

    @staticmethod
    def realtime_flag_works():
        """True when processes can be shown the real-time flag."""
        return subprocess.call(REALTIME_FLAG + ['true'], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) == 0

    def next_address(self):
        self.runs += 1
        return '127.0.10.%d' % (FIRST_ADDRESS + self.runs - 1)

    @staticmethod
    def ping_prefix(ping_address):
        """What runs a command so that it also serves the ping-pong at ping_address; nothing for None. Set for
        the command alone, not for the wrappers that start it."""
        if ping_address is None:
            return []
        return ['env', 'LD_PRELOAD=' + installed('lib', PING_LIBRARY), 'KESTREL_BENCH_PING=' + ping_address]


class SimulatedRobot:
    """kestrel_robot_sim on an address of its own, logging its latency, and its dashboard."""

    def __init__(self, bench, name, address, rate=None, ping=False):
        self.address = address
        self.log_path = os.path.join(bench.log_dir, name + '_latency.txt')
        argv = bench.ping_prefix('%s:%d' % (address, PING_ROBOT_PORT) if ping else None) + [
            installed('libexec', 'kestrel_robot_sim', 'kestrel_robot_sim'), '--address', address,
            '--latency-log', self.log_path] + (['--force-rate', str(rate)] if rate else [])
        self.process = bench.start(name + '_robot', argv)
        self.dashboard = session.Dashboard.when_up(address)

    def wait_until(self, answer, command, timeout=30.0):
        session.wait_for(lambda: self.dashboard(command) == answer, timeout,
                         '"%s" from the robot at %s' % (answer, self.address))

    def ping(self, count, rate):
        """count bare pings at rate Hz from the robot's process to the node's: how many of them the next one
        overtook at the node's side, and their round trips (ns)."""
        with socket.create_connection((self.address, PING_ROBOT_PORT), timeout=count / rate + 30) as connection:
            connection.sendall(b'ping %s %d %d %g\n' % (self.address.encode(), PING_NODE_PORT, count, rate))
            answer = connection.makefile().readline().split()
        if not answer or answer[0] != 'ok':
            raise RuntimeError('ping-pong failed: %s' % ' '.join(answer))
        return int(answer[1]), [int(word) for word in answer[2:]]

    def stop(self):
        """Ends the robot; its latency log as (sample times, frame times)."""
        self.dashboard.close()
        status = self.process.stop()
        if status != 0:
            raise RuntimeError('the simulated robot ended with %s; see %s' % (status, self.process.log_path))
        return latency.read_log(self.log_path)


class Node:
    """The node kestrel_hardware_interface, started directly as rosrun would, for a robot at address, in the
    namespace ns (one arm of several: '/arm_2', say); with realtime, it sees a real-time kernel."""

    def __init__(self, bench, name, address, realtime, ping=False, ns=''):
        self.ns = ns
        bench.configure(ns)
        bench.set_params(ns + NODE + '/', {'robot_ip': address})
        argv = ((REALTIME_FLAG if realtime else []) +
                bench.ping_prefix('%s:%d' % (address, PING_NODE_PORT) if ping else None) +
                [installed('libexec', 'kestrel_hardware_interface', 'kestrel_rtde_driver'),
                 '__name:=' + NODE.lstrip('/')] + (['__ns:=' + ns] if ns else []))
        self.launched_ns = time.monotonic_ns()
        self.process = bench.start(name + '_node', argv)

    def realtime_loop(self):
        """True when the node said that its loop runs under SCHED_FIFO (its log is complete once it ended)."""
        return 'Main thread: SCHED_FIFO OK' in self.process.output()

    def cpu_seconds(self):
        """User and system time of all its threads so far."""
        with open('/proc/%d/stat' % self.process.process.pid) as stat:
            fields = stat.read().rsplit(')', 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf('SC_CLK_TCK')

    def start_controllers(self, names, timeout=30.0):
        # Imported here: the message packages are only on the path of a sourced workspace.
        import rospy
        from controller_manager_msgs.srv import LoadController, SwitchController
        manager = self.ns + '/controller_manager/'
        rospy.wait_for_service(manager + 'switch_controller', timeout)
        load = rospy.ServiceProxy(manager + 'load_controller', LoadController)
        for name in names:
            if not load(name).ok:
                raise RuntimeError('controller %s did not load; see %s' % (name, self.process.log_path))
        switch = rospy.ServiceProxy(manager + 'switch_controller', SwitchController)
        if not switch(start_controllers=names, stop_controllers=[], strictness=2, start_asap=False,
                      timeout=timeout).ok:
            raise RuntimeError('controllers %s did not start; see %s' % (names, self.process.log_path))

    def stop(self):
        self.process.stop()
