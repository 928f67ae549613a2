"""Processes for the node's tests: a ROS master, the simulated robot and its dashboard, the node itself."""
import os
import re
import signal
import socket
import subprocess
import threading
import time
import xmlrpc.client

DASHBOARD_PORT = 41012
RESOURCES = subprocess.check_output(['rospack', 'find', 'kestrel_rtde_driver']).decode().strip() + '/resources'
# rosconsole colours its lines on a terminal and in files alike.
COLOURS = re.compile(r'\x1b\[[0-9;]*m')
JOINTS = ['joint_1', 'joint_2', 'joint_3', 'joint_4', 'joint_5', 'joint_6']


def wait_until(condition, timeout, interval=0.05):
    """True as soon as condition() holds, False when timeout seconds pass first."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(interval)
    return condition()


def stop(process, sig=signal.SIGINT, timeout=10):
    """Ends a process that a test started; its exit status."""
    if process.poll() is None:
        process.send_signal(sig)
        try:
            return process.wait(timeout)
        except subprocess.TimeoutExpired:
            process.kill()
    return process.wait()


class Master:
    """A ROS master of its own on a fixed port; its URI goes into os.environ for the children."""

    def __init__(self, port):
        self.uri = 'http://127.0.0.1:%d' % port
        os.environ['ROS_MASTER_URI'] = self.uri
        self.process = subprocess.Popen(['rosmaster', '--core', '-p', str(port)],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.api = xmlrpc.client.ServerProxy(self.uri)
        if not wait_until(self._up, 20):
            raise RuntimeError('no ROS master on port %d' % port)

    def _up(self):
        try:
            return self.api.getSystemState('/test')[0] == 1
        except OSError:
            return False

    def set_params(self, namespace, params):
        """Sets each name (relative to namespace) to its value."""
        for name, value in params.items():
            self.api.setParam('/test', namespace + '/' + name, value)

    def node_uri(self, name):
        code, _, uri = self.api.lookupNode('/test', name)
        return uri if code == 1 else None

    def close(self):
        stop(self.process)


class Robot:
    """The simulated robot on its own loopback address."""

    def __init__(self, address, *args):
        self.address = address
        self.process = subprocess.Popen(['rosrun', 'kestrel_robot_sim', 'kestrel_robot_sim', '--address', address]
                                        + list(args), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not wait_until(self._listening, 20):
            raise RuntimeError('simulated robot on %s did not come up' % address)

    def _listening(self):
        try:
            socket.create_connection((self.address, DASHBOARD_PORT), timeout=1).close()
            return True
        except OSError:
            return False

    def dashboard(self, command):
        """Sends one dashboard command; its one-line answer."""
        with socket.create_connection((self.address, DASHBOARD_PORT), timeout=5) as connection:
            connection.sendall((command + '\n').encode())
            answer = b''
            while not answer.endswith(b'\n'):
                chunk = connection.recv(4096)
                if not chunk:
                    break
                answer += chunk
        return answer.decode().strip()

    def close(self):
        stop(self.process)


def node_params(robot_address):
    """The private parameters of a node that connects to the robot, tool communication off."""
    return {
        'robot_ip': robot_address,
        'script_file': RESOURCES + '/ros_control.script',
        'output_recipe_file': RESOURCES + '/rtde_output_recipe.txt',
        'input_recipe_file': RESOURCES + '/rtde_input_recipe.txt',
        'use_tool_communication': False,
    }


class Node:
    """The node in its own namespace, its output collected as it comes; wrapper goes in front of the command."""

    def __init__(self, namespace, wrapper=()):
        self.namespace = namespace
        env = dict(os.environ, ROSCONSOLE_FORMAT='[${severity}] [${logger}]: ${message}')
        command = list(wrapper) + ['rosrun', 'kestrel_rtde_driver', 'kestrel_hardware_interface',
                                   '__ns:=' + namespace]
        self.process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env,
                                        universal_newlines=True, start_new_session=True)
        self.stdout = []
        self.stderr = []
        self._readers = [threading.Thread(target=self._collect, args=(stream, lines), daemon=True)
                         for stream, lines in ((self.process.stdout, self.stdout),
                                               (self.process.stderr, self.stderr))]
        for reader in self._readers:
            reader.start()

    @staticmethod
    def _collect(stream, lines):
        for line in stream:
            lines.append(COLOURS.sub('', line.rstrip('\n')))

    def wait_until_serving(self, master, timeout=30):
        """True once the node offers its last service, the end of its initialisation. (Its standard output is
        a pipe, so the log lines on it come in blocks.)"""
        service = self.namespace + '/kestrel_hardware_interface/hand_back_control'
        return wait_until(lambda: master.api.lookupService('/test', service)[0] == 1
                          or self.process.poll() is not None, timeout) and self.process.poll() is None

    def finish(self, timeout=30):
        """Waits for the node to end (killing it after timeout); its exit status, None when it had to be killed."""
        try:
            status = self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            status = None
        for reader in self._readers:
            reader.join(5)
        return status

    def kill(self):
        """Ends the node at once if it still runs (clean-up after a failed check)."""
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()

    def interrupt(self, timeout=30):
        """SIGINT; the exit status as finish gives it."""
        self.process.send_signal(signal.SIGINT)
        return self.finish(timeout)
