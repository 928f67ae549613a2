"""The processes of the end-to-end benchmarks: a ROS master, the simulated robot with its latency log, the node
as a user starts it, and the controllers that its cycle runs.

Addresses 127.0.10.20 and up, master port 12010. The processes come from robot_session (kestrel_rtde_driver):
each in its own process group, its output in a log file, stopped with SIGINT first.
"""
import os
import socket
import sys
import time
import xmlrpc.client

import rospkg
import yaml
from catkin.find_in_workspaces import find_in_workspaces

from kestrel_bench import latency

DRIVER_DIR = rospkg.RosPack().get_path('kestrel_rtde_driver')
sys.path.insert(0, os.path.join(DRIVER_DIR, 'scripts'))
import robot_session  # noqa: E402

MASTER_PORT = 12010
FIRST_ADDRESS = 20
NODE = '/kestrel_hardware_interface'
# What the cycle runs: the joint state controller and a position controller that commands every cycle.
CONTROLLERS = ['joint_state_controller', 'joint_group_position_controller']
# The ping-pong's ports on the robot's address: the robot's side (in the simulator) and the driver's side (in
# the node); see ping_pong.cpp.
PING_ROBOT_PORT = 41020
PING_NODE_PORT = 41021
PING_LIBRARY = 'libkestrel_bench_ping_pong.so'
CALLER = '/kestrel_bench'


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
    """A ROS master for all runs, the node's parameters on it, and a fresh robot address for each run."""

    def __init__(self, log_dir):
        self.log_dir = log_dir
        if listening(MASTER_PORT):
            raise RuntimeError('port %d, the benchmarks\' ROS master, is taken' % MASTER_PORT)
        self.env = robot_session.session_environment(os.environ, MASTER_PORT, os.path.join(log_dir, 'ros_home'))
        # The controller services are called from this process.
        os.environ['ROS_MASTER_URI'] = self.env['ROS_MASTER_URI']
        self.master = robot_session.Master(self.env, log_dir)
        self.runs = 0
        with open(os.path.join(DRIVER_DIR, 'config', 'kestrel_controllers.yaml')) as config:
            self.set_params('/', yaml.safe_load(config))
        resources = os.path.join(DRIVER_DIR, 'resources')
        self.set_params(NODE + '/', {
            'script_file': os.path.join(resources, 'ros_control.script'),
            'output_recipe_file': os.path.join(resources, 'rtde_output_recipe.txt'),
            'input_recipe_file': os.path.join(resources, 'rtde_input_recipe.txt'),
            'use_tool_communication': False,
        })

    def close(self):
        self.master.stop()

    def set_params(self, prefix, values):
        with xmlrpc.client.ServerProxy(self.master.uri) as master:
            for name, value in values.items():
                master.setParam(CALLER, prefix + name, value)

    def next_address(self):
        self.runs += 1
        return '127.0.10.%d' % (FIRST_ADDRESS + self.runs - 1)

    def environment(self, ping_address=None):
        """The processes' environment; with ping_address, they also answer the ping-pong there."""
        if ping_address is None:
            return self.env
        env = dict(self.env)
        env['LD_PRELOAD'] = installed('lib', PING_LIBRARY)
        env['KESTREL_BENCH_PING'] = ping_address
        return env


class SimulatedRobot:
    """kestrel_robot_sim on an address of its own, logging its latency, and its dashboard."""

    def __init__(self, bench, name, address, rate=None, ping=False):
        self.address = address
        self.log_path = os.path.join(bench.log_dir, name + '_latency.txt')
        argv = [installed('libexec', 'kestrel_robot_sim', 'kestrel_robot_sim'), '--address', address,
                '--latency-log', self.log_path] + (['--force-rate', str(rate)] if rate else [])
        env = bench.environment('%s:%d' % (address, PING_ROBOT_PORT) if ping else None)
        self.process = robot_session.Child(name + '_robot', argv, env, bench.log_dir)
        self.dashboard = robot_session.Dashboard.when_up(address)

    def wait_until(self, answer, command, timeout=30.0):
        robot_session.wait_for(lambda: self.dashboard(command) == answer, timeout,
                               '"%s" from the robot at %s' % (answer, self.address))

    def ping(self, count, rate):
        """Round trips (ns) of count bare pings at rate Hz from the robot's process to the node's."""
        with socket.create_connection((self.address, PING_ROBOT_PORT), timeout=count / rate + 30) as connection:
            connection.sendall(b'ping %s %d %d %g\n' % (self.address.encode(), PING_NODE_PORT, count, rate))
            answer = connection.makefile().readline().split()
        if not answer or answer[0] != 'ok':
            raise RuntimeError('ping-pong failed: %s' % ' '.join(answer))
        return [int(word) for word in answer[1:]]

    def stop(self):
        """Ends the robot; its latency log as (sample times, frame times)."""
        self.dashboard.close()
        status = self.process.stop()
        if status != 0:
            raise RuntimeError('the simulated robot ended with %s; see %s' % (status, self.process.log_path))
        return latency.read_log(self.log_path)


class Node:
    """The node kestrel_hardware_interface, started directly as rosrun would, for a robot at address."""

    def __init__(self, bench, name, address, ping=False):
        bench.set_params(NODE + '/', {'robot_ip': address})
        env = bench.environment('%s:%d' % (address, PING_NODE_PORT) if ping else None)
        argv = [installed('libexec', 'kestrel_hardware_interface', 'kestrel_rtde_driver'),
                '__name:=' + NODE.lstrip('/')]
        self.launched_ns = time.monotonic_ns()
        self.process = robot_session.Child(name + '_node', argv, env, bench.log_dir)

    def cpu_seconds(self):
        """User and system time of all its threads so far."""
        with open('/proc/%d/stat' % self.process.process.pid) as stat:
            fields = stat.read().rsplit(')', 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf('SC_CLK_TCK')

    def start_controllers(self, names, timeout=30.0):
        # Imported here: the message packages are only on the path of a sourced workspace.
        import rospy
        from controller_manager_msgs.srv import LoadController, SwitchController
        rospy.wait_for_service('/controller_manager/switch_controller', timeout)
        load = rospy.ServiceProxy('/controller_manager/load_controller', LoadController)
        for name in names:
            if not load(name).ok:
                raise RuntimeError('controller %s did not load; see %s' % (name, self.process.log_path))
        switch = rospy.ServiceProxy('/controller_manager/switch_controller', SwitchController)
        if not switch(start_controllers=names, stop_controllers=[], strictness=2, start_asap=False,
                      timeout=timeout).ok:
            raise RuntimeError('controllers %s did not start; see %s' % (names, self.process.log_path))

    def stop(self):
        self.process.stop()
