"""Starting, watching and stopping the processes of a Kestrel session.

Used by the demo session and the end-to-end tests: a ROS master on a port of
its own, the simulated robot and the driver (through roslaunch), and a line
client for the robot's dashboard. Every process runs in its own process group
with its output in a log file, and is stopped the way a user would stop it
(SIGINT first).
"""
import os
import random
import signal
import socket
import subprocess
import time
import xmlrpc.client

DASHBOARD_PORT = 41012
RTDE_PORT = 41010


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


def workspace_environment(workspace):
    """The environment that the workspace's devel/setup.bash sets up."""
    setup = os.path.join(workspace, 'devel', 'setup.bash')
    dump = subprocess.run(['bash', '-c', 'source "$0" && env -0', setup], check=True,
                          stdout=subprocess.PIPE).stdout
    return dict(entry.split('=', 1) for entry in dump.decode().split('\0') if '=' in entry)


def session_environment(base, master_port, ros_home):
    """A copy of base for processes that use the master on master_port and keep their ROS files in ros_home."""
    env = dict(base)
    env['PATH'] = '/usr/bin:' + env.get('PATH', '')
    env['PYTHONUNBUFFERED'] = '1'
    env['ROS_MASTER_URI'] = 'http://127.0.0.1:%d' % master_port
    env['ROS_IP'] = '127.0.0.1'
    os.makedirs(ros_home, exist_ok=True)
    env['ROS_HOME'] = ros_home
    return env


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
    """A roscore of its own on the port of env's ROS_MASTER_URI."""

    def __init__(self, env, log_dir, timeout=30.0):
        self.uri = env['ROS_MASTER_URI']
        port = int(self.uri.rsplit(':', 1)[1])
        super().__init__('roscore', ['roscore', '-p', str(port)], env, log_dir)
        wait_for(self.up, timeout, 'the ROS master at ' + self.uri)

    def up(self):
        if not self.running():
            raise RuntimeError('roscore ended:\n' + self.output())
        try:
            with xmlrpc.client.ServerProxy(self.uri) as master:
                code, _, _ = master.getParam('/session', '/run_id')
        except OSError:
            return False
        return code == 1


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
