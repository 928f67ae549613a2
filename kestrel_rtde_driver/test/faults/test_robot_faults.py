#!/usr/bin/python3
"""The robot misbehaves under the running node: its RTDE connection drops, stalls or carries garbage, its command
connection drops. The node keeps its ROS interfaces, says once per run of missing samples (never more than once
per driver time-out) that samples are missing, and its controllers work again once the robot is back."""
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import faults  # noqa: E402
from faults import NO_SAMPLE, LogFollower, report, scaled  # noqa: E402

# getDataPackage waits this long for a sample before it reports none.
DRIVER_TIMEOUT = 0.020
RTDE_FAULTS = [
    # dashboard command, seconds until the robot is surely back, whether samples go missing
    ('drop_rtde', 1.0, True),
    ('garbage_rtde', 1.0, True),  # every kind; the last breaks the framing and the robot closes
    ('garbage_rtde short_data', 0.3, False),
    ('garbage_rtde bad_text', 0.3, False),
    ('stall_rtde 300', 0.6, True),  # shorter than the driver's silence limit: no reconnection
    ('stall_rtde 1500', 2.5, True),  # longer: the driver reconnects
]
INJECTIONS = scaled(10)
DROPS = scaled(5)


class RobotFaultsTest(faults.BringupTestCase):

    def setUp(self):
        self.assertTrue(self.launch.running(), self.node_output()[-5000:])
        self.wait_until(self.cycling, 30, 'the node to cycle')
        self.missing_samples = LogFollower(self.launch.log_path, NO_SAMPLE)
        self.missing_samples()

    def assertAnswersServices(self):
        import rospy
        from kestrel_rtde_msgs.srv import SetSpeedSlider
        # While the RTDE connection is down the writer refuses; the call is answered all the same.
        rospy.ServiceProxy(faults.NODE + '/set_speed_slider', SetSpeedSlider)(1.0)

    def longest_gap(self, since):
        times = [t for t in self.samples if t > since]
        return max((b - a for a, b in zip(times, times[1:])), default=0.0)

    def test_rtde_faults_cost_only_the_samples_that_the_robot_did_not_send(self):
        home = self.robot_joints()
        worst = {}
        for command, settle, samples_go_missing in RTDE_FAULTS:
            for injection in range(INJECTIONS):
                with self.subTest(command=command, injection=injection):
                    before = self.missing_samples()
                    injected = time.monotonic()
                    self.assertTrue(self.dashboard(command).startswith('ok'), command)
                    self.assertAnswersServices()
                    time.sleep(settle)
                    self.wait_until(lambda: self.cycling(since=injected + settle - 0.2), 10, 'the node to cycle')
                    window = time.monotonic() - injected
                    missing = self.missing_samples() - before
                    self.assertLessEqual(missing, window / DRIVER_TIMEOUT + 1,
                                         '%d times "%s" in %.3f s' % (missing, NO_SAMPLE, window))
                    if samples_go_missing:
                        self.assertGreater(missing, 0)
                    gap = self.longest_gap(injected - 0.1)
                    worst[command] = max(worst.get(command, (0, 0.0)), (missing, round(gap, 3)))
            self.assertMovesTo([q + 0.1 for q in self.robot_joints()])
        self.assertMovesTo(home)
        self.assertTrue(self.program_running() or not faults.TIMING)
        self.assertNoSanitizerReport(self.node_output())
        report('rtde faults', faults_injected=len(RTDE_FAULTS) * INJECTIONS,
               most_missing_sample_messages_and_longest_gap_s=worst, node_still_running=self.launch.running())

    def test_a_dropped_command_connection_stops_the_program_until_play(self):
        for injection in range(DROPS):
            with self.subTest(injection=injection):
                self.assertTrue(self.program_running())
                self.assertEqual(self.dashboard('drop_command'), 'ok command connection dropped')
                self.wait_until(lambda: not self.program_running(), 5, 'robot_program_running to go false')
                self.wait_until(lambda: self.dashboard('runtime_state') == 'ok 1', 5, 'the robot to stop')
                # The controller follows a new trajectory, but nothing of it reaches the robot.
                held = self.robot_joints()
                self.publish_trajectory([q + 0.3 for q in held], 1)
                time.sleep(1.0)
                self.assertTrue(faults.near(self.robot_joints(), held), self.robot_joints())
                self.assertAnswersServices()
                self.assertEqual(self.dashboard('play'), 'ok starting program')
                self.wait_until(self.program_running, 10, 'robot_program_running to go true')
                # The restarted controllers hold where the arm is, then follow new commands.
                time.sleep(0.5)
                self.assertTrue(faults.near(self.robot_joints(), held) or not faults.TIMING, self.robot_joints())
                self.assertMovesTo([q - 0.05 for q in held])
        self.assertNoSanitizerReport(self.node_output())
        report('command connection drops', faults_injected=DROPS, program_restarts_by_play=DROPS)


if __name__ == '__main__':
    unittest.main()
