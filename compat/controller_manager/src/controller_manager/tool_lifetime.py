"""How the long-running tools (spawner, unspawner) live: they undo their work when interrupted or terminated."""

import signal
import threading

import rospy

from controller_manager.manager_client import ManagerError


def _interrupt(signum, frame):
    raise KeyboardInterrupt()


def init_node(name):
    """Starts the node with interrupts and termination requests as KeyboardInterrupt, also where the parent
    ignores them: the tool is to undo its work before the node goes."""
    rospy.init_node(name, anonymous=True, disable_signals=True)
    for signum in (signal.SIGINT, signal.SIGTERM):
        signal.signal(signum, _interrupt)


def wait_for_interrupt():
    """Returns once interrupted, terminated or shut down."""
    try:
        while not rospy.is_shutdown():
            rospy.rostime.wallsleep(0.5)
    except KeyboardInterrupt:
        pass


def within(timeout, work, what):
    """Runs work(), which may raise ManagerError, for at most timeout seconds; logs a warning saying that `what`
    could not be done if it fails or takes longer."""
    failures = []

    def guarded():
        try:
            work()
        except ManagerError as e:
            failures.append(e)

    worker = threading.Thread(target=guarded, daemon=True)
    worker.start()
    worker.join(timeout)
    if worker.is_alive() or failures:
        rospy.logwarn('Could not %s: %s.', what, failures[0] if failures else 'no answer within %s s' % timeout)
