#!/usr/bin/python3
"""The robot process dies during a goal: the goal ends ABORTED naming the lost robot, and the node lives on. A file
of its own, since the robot does not come back and rospy serves one master per process."""
import os
import signal
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_motion_safety import ABORT_WITHIN, FAULT_AT, STEP, MotionSafetyTestCase  # noqa: E402


class RobotGoneTest(MotionSafetyTestCase):

    def test_a_goal_ends_aborted_when_the_robot_dies(self):
        from actionlib_msgs.msg import GoalStatus
        target = [q + STEP for q in self.robot_joints()]
        self.action.send_goal(self.goal(target))
        time.sleep(FAULT_AT)
        self.robot.signal(signal.SIGKILL)
        killed = time.monotonic()
        state, result = self.result_within(ABORT_WITHIN + 2)
        self.assertEqual(state, GoalStatus.ABORTED, result.error_string)
        self.assertIn('the connection to the robot was lost', result.error_string)
        self.assertLess(time.monotonic() - killed, ABORT_WITHIN)
        # The node lives on without its robot.
        time.sleep(1.0)
        self.assertTrue(self.launch.running(), self.node_output()[-5000:])

    def tearDown(self):
        # The robot is gone: no program to restart, nothing more published to check.
        pass


if __name__ == '__main__':
    unittest.main()
