#!/usr/bin/python3
"""The robot reboots under the running node (the simulated robot killed and started again on its address): the
driver sends its control program again when it ran when the robot went, and the controllers hold where the arm is;
after a stop of the user's the program stays stopped. Ctrl-C on the bring-up then ends it without escalation."""
import json
import os
import signal
import sys
import time
import unittest

from kestrel_rtde_driver import session

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import faults  # noqa: E402

SENT_AGAIN = 'the control program ran when the connection was lost: sent it again'
UP_AGAIN = 'is up again'
# Where the rebooted robot's arm stands: away from where the node's controllers last held it.
REBOOT_JOINTS = [0.3, -1.4, 1.4, -1.5, -1.5, 0.2]


class RobotRebootTest(faults.BringupTestCase):

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        import rospy
        from rosgraph_msgs.msg import Log
        # The node's INFO lines reach its output only when its buffer fills; /rosout has them at once.
        cls.lines = []
        cls.subscribers.append(rospy.Subscriber('/rosout', Log, lambda m: cls.lines.append(m.msg)
                                                if m.name == faults.NODE else None, queue_size=1000))

    def logged(self, text):
        return sum(text in line for line in self.lines)

    def reboot(self):
        cls = type(self)
        cls.dashboard.close()
        cls.robot.signal(signal.SIGKILL)
        self.assertIsNotNone(cls.robot.wait(10))
        cls.robot = cls.start('robot_rebooted_%d' % len(cls.children), [
            'rosrun', 'kestrel_robot_sim', 'kestrel_robot_sim', '--address', cls.robot_address,
            '--initial-joints', ','.join(str(q) for q in REBOOT_JOINTS)])
        cls.dashboard = session.Dashboard.when_up(cls.robot_address)

    def run_program(self, script):
        """Has the node hand the control program to the robot, as a user could after a reboot."""
        import rospy
        from std_msgs.msg import String
        publisher = rospy.Publisher(faults.NODE + '/script_command', String, queue_size=1, latch=True)
        self.wait_until(lambda: publisher.get_num_connections() > 0, 10, 'the node to subscribe')
        publisher.publish(String(script))
        self.wait_until(self.program_running, 10, 'the program to run')
        publisher.unregister()

    def test_the_program_runs_again_after_a_reboot_unless_the_user_stopped_it(self):
        import rospy
        from std_srvs.srv import Trigger
        self.wait_until(self.program_running, 30, 'the robot program to run')
        states_before = len(self.program_states)
        self.reboot()
        self.wait_until(lambda: False in self.program_states[states_before:], 10, 'the program to go')
        self.wait_until(self.program_running, 10, 'the program to run again')
        self.wait_until(lambda: self.logged(SENT_AGAIN) == 1, 5, 'the node to say that it sent the program again')
        self.assertEqual(self.dashboard('program_running'), 'ok true')
        program = json.loads(self.dashboard('scripts')[len('ok '):])[-1]
        # The controllers restarted where the rebooted arm stands, then follow new commands.
        time.sleep(0.5)
        self.assertTrue(faults.near(self.robot_joints(), REBOOT_JOINTS, 1e-4) or not faults.TIMING,
                        self.robot_joints())
        self.assertMovesTo([q + 0.1 for q in REBOOT_JOINTS])

        user_stops = [
            ('a stop on the robot', lambda: self.assertTrue(self.dashboard('stop').startswith('ok'))),
            ('hand_back_control', lambda: self.assertTrue(
                rospy.ServiceProxy(faults.NODE + '/hand_back_control', Trigger)().success)),
        ]
        for what, stop in user_stops:
            with self.subTest(what):
                if not self.program_running():
                    self.run_program(program)
                stop()
                self.wait_until(lambda: not self.program_running(), 5, 'the program to stop')
                time.sleep(1.5)
                ups = self.logged(UP_AGAIN)
                self.reboot()
                self.wait_until(lambda: self.logged(UP_AGAIN) > ups, 10, 'the RTDE connection to be back')
                time.sleep(1.0)
                self.assertFalse(self.program_running())
                self.assertEqual(self.logged(SENT_AGAIN), 1, self.lines)
                self.assertEqual(self.dashboard('scripts'), 'ok []')
                self.wait_until(self.cycling, 5, 'the node to cycle')
        self.assertNoSanitizerReport(self.node_output())

        # Ctrl-C on the bring-up while the spawners unload the controllers through the node: the node ends the
        # program on the robot and itself, without roslaunch having to escalate.
        self.run_program(program)
        self.launch.signal(signal.SIGINT)
        self.assertIsNotNone(self.launch.wait(30), self.node_output()[-3000:])
        self.assertNotIn('escalating to SIGTERM', self.node_output())
        self.assertIn('ended by the driver (mode -1)', self.robot.output())


if __name__ == '__main__':
    unittest.main()
