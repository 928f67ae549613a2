"""Starting, watching and stopping the processes of a Kestrel session.

Used by the tests, the demo session and the benchmarks: a ROS master on a port of its own, the simulated robot on
an address of its own, the node, a screen for rviz and a line client for the robot's dashboard, and the waits for
what they do. Every process runs in its own process group with its output in a log file, and is stopped the way a
user would stop it (SIGINT first). Parallel test processes reserve the ports and addresses that they pick.
"""
import fcntl
import os
import random
import re
import signal
import socket
import subprocess
import tempfile
import time
import xmlrpc.client
import zlib

RTDE_PORT = 41010
DASHBOARD_PORT = 41012
# Every port that the simulated robot listens on: RTDE, the control program's, the dashboard.
ROBOT_PORTS = (RTDE_PORT, 41011, DASHBOARD_PORT)
NODE = '/kestrel_hardware_interface'
JOINTS = ['joint_%d' % i for i in range(1, 7)]
# rosconsole colours its lines on a terminal and in files alike.
COLOURS = re.compile(r'\x1b\[[0-9;]*m')
# For tests that compare whole lines of a log: the lines without their time, and standard output written line by
# line, so that no line of standard error lands inside one of it.
WHOLE_LINES = {'ROSCONSOLE_FORMAT': '[${severity}] [${logger}]: ${message}',
               'ROSCONSOLE_STDOUT_LINE_BUFFERED': '1'}


def wait_for(condition, timeout, what):
    """Polls condition() until it returns something true and returns that; raises TimeoutError naming what."""
    deadline = time.monotonic() + timeout
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > deadline:
            raise TimeoutError('timed out after %.0f s waiting for %s' % (timeout, what))
        time.sleep(0.05)


def free_port(host='127.0.0.1'):
    """A TCP port that nothing listens on at the moment."""
    with socket.socket() as s:
        s.bind((host, 0))
        return s.getsockname()[1]


def port_is_free(host, port):
    with socket.socket() as s:
        try:
            s.bind((host, port))
        except OSError:
            return False
        return True


# Parallel test processes of one source tree reserve what they pick here: probing alone lets two of them take the
# same port between one's probe and its bind.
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
    candidates = list(candidates)
    start = random.randrange(len(candidates))
    for candidate in candidates[start:] + candidates[:start]:
        if reserve(candidate) and free(candidate):
            return candidate
    raise RuntimeError('none of %s..%s is free' % (candidates[0], candidates[-1]))


def master_port(candidates):
    """A port of candidates for a ROS master, reserved for this process."""
    return pick(candidates, lambda p: port_is_free('', p))


def robot_address(candidates, taken=()):
    """An address of candidates whose robot ports are free, reserved for this process, other than those taken by
    the caller's other robots."""
    return pick(candidates, lambda a: a not in taken and all(port_is_free(a, p) for p in ROBOT_PORTS))


def session_environment(base, port, ros_home):
    """A copy of base for processes that use the master on port and keep their ROS files in ros_home."""
    env = dict(base)
    env['PATH'] = '/usr/bin:' + env.get('PATH', '')
    env['PYTHONUNBUFFERED'] = '1'
    env['ROS_MASTER_URI'] = 'http://127.0.0.1:%d' % port
    env['ROS_IP'] = '127.0.0.1'
    os.makedirs(ros_home, exist_ok=True)
    env['ROS_HOME'] = ros_home
    return env


def package_dir(package):
    """Where the workspace's environment finds package."""
    import rospkg
    return rospkg.RosPack().get_path(package)


def node_params(robot_ip):
    """The private parameters of a node that connects to the robot at robot_ip, tool communication off."""
    resources = os.path.join(package_dir('kestrel_rtde_driver'), 'resources')
    return {
        'robot_ip': robot_ip,
        'use_tool_communication': False,
        'script_file': os.path.join(resources, 'ros_control.script'),
        'output_recipe_file': os.path.join(resources, 'rtde_output_recipe.txt'),
        'input_recipe_file': os.path.join(resources, 'rtde_input_recipe.txt'),
    }


def node_argv(params, ns='', direct=False):
    """The command line of the node with these private parameters, in the namespace ns ('' for none): through
    rosrun as a user starts it, or with direct its executable itself (a signal at any moment then reaches the
    node, never rosrun's shell before it runs the node)."""
    if direct:
        import roslib.packages
        command = [roslib.packages.find_node('kestrel_rtde_driver', 'kestrel_hardware_interface')[0]]
    else:
        command = ['rosrun', 'kestrel_rtde_driver', 'kestrel_hardware_interface']
    return (command + (['__ns:=' + ns] if ns else []) +
            ['_%s:=%s' % (name, str(value).lower() if isinstance(value, bool) else value)
             for name, value in params.items()])


def robot_argv(address, *options):
    """The command line of the simulated robot on address."""
    return ['rosrun', 'kestrel_robot_sim', 'kestrel_robot_sim', '--address', address] + list(options)


class Child:
    """A process in its own process group whose output goes to log_dir/name.log."""

    def __init__(self, name, argv, env, log_dir):
        self.name = name
        os.makedirs(log_dir, exist_ok=True)
        self.log_path = os.path.join(log_dir, name + '.log')
        with open(self.log_path, 'wb') as log:
            self.process = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=log,
                                            stderr=subprocess.STDOUT, start_new_session=True)

    def running(self):
        return self.process.poll() is None

    def output(self):
        with open(self.log_path, errors='replace') as log:
            return log.read()

    @staticmethod
    def lines(text):
        """The lines of text without rosconsole's colours."""
        return COLOURS.sub('', text).splitlines()

    def signal(self, signum):
        if self.running():
            os.killpg(self.process.pid, signum)

    def wait(self, timeout):
        """The exit status, or None when the process still runs after timeout seconds."""
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def stop(self, timeout=15.0):
        """SIGINT, then SIGTERM, then SIGKILL, each after timeout seconds; returns the exit status."""
        for signum in (signal.SIGINT, signal.SIGTERM, signal.SIGKILL):
            self.signal(signum)
            status = self.wait(timeout)
            if status is not None:
                return status
        return self.process.wait()


class Master(Child):
    """A roscore of its own on the port of env's ROS_MASTER_URI, and its API as the caller /session."""

    CALLER = '/session'

    def __init__(self, env, log_dir, timeout=30.0):
        self.uri = env['ROS_MASTER_URI']
        port = int(self.uri.rsplit(':', 1)[1])
        super().__init__('roscore', ['roscore', '-p', str(port)], env, log_dir)
        wait_for(self.up, timeout, 'the ROS master at ' + self.uri)

    def call(self, method, *args):
        """(code, message, value) of one call of the master's API."""
        with xmlrpc.client.ServerProxy(self.uri) as master:
            return getattr(master, method)(self.CALLER, *args)

    def up(self):
        if not self.running():
            raise RuntimeError('roscore ended:\n' + self.output())
        try:
            code, _, _ = self.call('getParam', '/run_id')
        except OSError:
            return False
        return code == 1

    def set_params(self, prefix, values):
        """Sets prefix + name to each value."""
        for name, value in values.items():
            self.call('setParam', prefix + name, value)

    def delete_params(self, *names):
        for name in names:
            self.call('deleteParam', name)

    def node_uri(self, name):
        """The slave API of the node name, None when there is no such node."""
        code, _, uri = self.call('lookupNode', name)
        return uri if code == 1 else None

    def offers(self, service):
        """True when some node offers the service."""
        return self.call('lookupService', service)[0] == 1


def serving(master, child, service, timeout=30.0):
    """True once master knows service while child still runs; False when child ends or timeout passes first."""
    try:
        wait_for(lambda: master.offers(service) or not child.running(), timeout, service)
    except TimeoutError:
        return False
    return child.running()


class Screen(Child):
    """An X server of its own (Xvfb) on a display that no other one holds, for rviz; photographs of its screen."""

    def __init__(self, env, log_dir, size='1280x800', timeout=30.0):
        displays = list(range(90, 200))
        random.shuffle(displays)  # parallel runs rarely try the same display
        free = [d for d in displays if not os.path.exists('/tmp/.X%d-lock' % d)]
        if not free:
            raise RuntimeError('no free X display in :90-:199')
        self.display = ':%d' % free[0]
        super().__init__('xvfb', ['Xvfb', self.display, '-screen', '0', size + 'x24', '-nolisten', 'tcp'], env,
                         log_dir)
        wait_for(self.up, timeout, 'the X server on display ' + self.display)

    def up(self):
        if not self.running():
            raise RuntimeError('Xvfb ended:\n' + self.output())
        return os.path.exists('/tmp/.X11-unix/X' + self.display[1:])

    def environment(self, env):
        """A copy of env for programs that draw on this screen."""
        return dict(env, DISPLAY=self.display)

    def photograph(self, path):
        """Writes what the screen shows to path (the format by its extension), through ImageMagick's import."""
        subprocess.run(['import', '-display', self.display, '-window', 'root', path], check=True, timeout=60,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


class Dashboard:
    """The robot's dashboard: one command line out, one answer line back."""

    def __init__(self, host, port=DASHBOARD_PORT, timeout=5.0):
        self.sock = socket.create_connection((host, port), timeout)
        self.reader = self.sock.makefile('r')

    @classmethod
    def when_up(cls, host, port=DASHBOARD_PORT, timeout=30.0):
        """Connects as soon as the robot listens, within timeout seconds."""
        def attempt():
            try:
                return cls(host, port)
            except ConnectionRefusedError:
                return None
        return wait_for(attempt, timeout, 'the dashboard at %s:%d' % (host, port))

    def __call__(self, command):
        self.sock.sendall((command + '\n').encode())
        answer = self.reader.readline()
        if not answer:
            raise ConnectionError('dashboard closed the connection after "%s"' % command)
        return answer.rstrip('\n')

    def close(self):
        self.reader.close()
        self.sock.close()
