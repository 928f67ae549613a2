#!/usr/bin/env python3
"""The scaled trajectory controller on the simulated robot, driven with actionlib's Python client as a user would.

Argument: the simulated robot's address (its dashboard is on port 41012).
"""
import sys
import threading
import unittest

import actionlib
import numpy
import rospy
import rostest
from actionlib_msgs.msg import GoalStatus
from control_msgs.msg import (FollowJointTrajectoryAction, FollowJointTrajectoryGoal, FollowJointTrajectoryResult,
                              JointTrajectoryControllerState)
from kestrel_rtde_driver.session import Dashboard, wait_for
from std_msgs.msg import Bool
from trajectory_msgs.msg import JointTrajectoryPoint

CONTROLLER = '/scaled_pos_joint_traj_controller'
JOINTS = ['joint_%d' % i for i in range(1, 7)]
PAUSED = 4
HOME = numpy.array([0.0, -1.5708, 1.5708, -1.5708, -1.5708, 0.0])
# Offsets from home at seconds from the start; the joints move in different proportions, so the path bends.
BENT = [(0.6, [0.3, 0.1, -0.2, 0.0, 0.0, 0.1]),
        (1.2, [0.4, 0.5, -0.3, 0.2, 0.0, 0.1]),
        (1.8, [0.6, 0.6, 0.0, 0.2, 0.1, 0.0])]


def goal_through(waypoints, joints=JOINTS):
    goal = FollowJointTrajectoryGoal()
    goal.trajectory.joint_names = list(joints)
    for seconds, positions in waypoints:
        goal.trajectory.points.append(JointTrajectoryPoint(positions=list(positions),
                                                           time_from_start=rospy.Duration(seconds)))
    return goal


def bent_goal():
    return goal_through([(t, HOME + offsets) for t, offsets in BENT])


def motion_seconds(states):
    """The seconds from the first state that shows the arm moving to the first that shows it where it ended, by the
    states' stamps, which the control loop gives them on the robot's beat: a busy machine delays the messages, not
    the stamps."""
    path = numpy.array([s.actual.positions for s in states])
    moving = numpy.abs(path - path[0]).max(axis=1) > 1e-6
    arrived = numpy.abs(path - path[-1]).max(axis=1) <= 1e-6
    began = int(numpy.argmax(moving))
    ended = began + int(numpy.argmax(arrived[began:]))
    return (states[ended].header.stamp - states[began].header.stamp).to_sec()


def deviation(path, reference):
    """How far the furthest position of path lies from the nearest recorded position of reference (rad)."""
    distances = numpy.abs(path[:, None, :] - reference[None, :, :]).max(axis=2)
    return distances.min(axis=1).max()


class StateRecorder:
    """Keeps the controller's state messages, newest last."""

    def __init__(self):
        self.lock = threading.Lock()
        self.states = []
        self.subscriber = rospy.Subscriber(CONTROLLER + '/state', JointTrajectoryControllerState, self.received)

    def received(self, msg):
        with self.lock:
            self.states.append(msg)

    def since(self, index):
        with self.lock:
            return self.states[index:]

    def count(self):
        with self.lock:
            return len(self.states)

    def actual(self):
        return numpy.array(self.since(-1)[0].actual.positions)


class ScaledTrajectory(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        rospy.init_node('scaled_trajectory_test')
        cls.dashboard = Dashboard.when_up(sys.argv[1])
        cls.client = actionlib.SimpleActionClient(CONTROLLER + '/follow_joint_trajectory', FollowJointTrajectoryAction)
        if not cls.client.wait_for_server(rospy.Duration(60)):
            raise RuntimeError('no action server ' + CONTROLLER + '/follow_joint_trajectory')
        cls.recorder = StateRecorder()
        cls.program_running = None
        rospy.Subscriber('/kestrel_hardware_interface/robot_program_running', Bool,
                         lambda msg: setattr(cls, 'program_running', msg.data))
        wait_for(lambda: cls.recorder.count() > 0 and cls.program_running, 30, 'the robot program and the state')

    def dash(self, command):
        answer = self.dashboard(command)
        self.assertTrue(answer.startswith('ok'), '%s: %s' % (command, answer))

    def wait_for_runtime_state(self, state):
        wait_for(lambda: self.dashboard('runtime_state') == 'ok %d' % state, 10, 'runtime state %d' % state)

    def setUp(self):
        """The robot playing at full speed with the arm at home, whatever the last test left behind."""
        for joint in range(6):
            self.dash('release_joint %d' % joint)
        self.dash('speed_scaling 1.0')
        self.dash('speed_slider 1.0')
        if self.dashboard('runtime_state') != 'ok 2':
            self.dash('play')
        self.wait_for_runtime_state(2)
        wait_for(lambda: self.program_running, 10, 'the robot program')
        rospy.sleep(0.1)  # the controllers restart in the cycle after the program starts
        self.execute(goal_through([(1.5, HOME)]))
        self.assertEqual(self.client.get_state(), GoalStatus.SUCCEEDED, self.client.get_goal_status_text())

    def execute(self, goal, timeout=20.0):
        """Sends goal, waits for its end; returns the seconds the motion took and the measured path."""
        first = self.recorder.count()
        self.client.send_goal(goal)
        self.assertTrue(self.client.wait_for_result(rospy.Duration(timeout)), 'no result in time')
        return self.motion_since(first), self.path_since(first)

    def motion_since(self, index):
        """The seconds of the motion that the states from index on show; call it once the goal has ended. The states
        trail the loop on a busy machine: it waits for one stamped after the end."""
        ended = rospy.Time.now()
        wait_for(lambda: self.recorder.count() > index and self.recorder.since(-1)[0].header.stamp > ended, 30,
                 'a state after the end of the motion')
        return motion_seconds(self.recorder.since(index))

    def wait_until_moved(self, index, radians):
        """Until the states from index on show the arm radians away from where it was."""
        def moved():
            states = self.recorder.since(index)
            return states and numpy.abs(numpy.array(states[-1].actual.positions)
                                        - numpy.array(states[0].actual.positions)).max() >= radians
        wait_for(moved, 30, 'the arm to move %.2f rad' % radians)

    def path_since(self, index):
        return numpy.array([s.actual.positions for s in self.recorder.since(index)])

    def test_half_speed_slider_takes_twice_as_long_on_the_same_path(self):
        feedback = []
        first = self.recorder.count()
        self.client.send_goal(bent_goal(), feedback_cb=feedback.append)
        self.assertTrue(self.client.wait_for_result(rospy.Duration(20)))
        full, full_path = self.motion_since(first), self.path_since(first)
        self.assertEqual(self.client.get_state(), GoalStatus.SUCCEEDED)
        self.assertEqual(self.client.get_result().error_code, FollowJointTrajectoryResult.SUCCESSFUL)
        self.assertGreater(len(feedback), 10)
        self.assertEqual(feedback[-1].joint_names, JOINTS)

        self.execute(goal_through([(1.5, HOME)]))
        self.dash('speed_slider 0.5')
        half, half_path = self.execute(bent_goal())
        self.assertEqual(self.client.get_state(), GoalStatus.SUCCEEDED)
        self.assertAlmostEqual(half / full, 2.0, delta=0.2, msg='%.2f s at 1.0, %.2f s at 0.5' % (full, half))
        self.assertLess(deviation(half_path, full_path), 0.01)
        self.assertLess(numpy.abs(half_path[-1] - (HOME + BENT[-1][1])).max(), 0.01)

    def test_pause_stops_the_motion_and_play_finishes_on_the_same_path(self):
        _, reference = self.execute(bent_goal())
        self.execute(goal_through([(1.5, HOME)]))

        first = self.recorder.count()
        self.client.send_goal(bent_goal())
        self.wait_until_moved(first, 0.1)  # about a third of the way
        self.dash('pause')
        self.wait_for_runtime_state(PAUSED)  # the robot has ramped down
        paused_at = self.recorder.actual()
        rospy.sleep(1.5)  # longer than the goal time
        self.assertLess(numpy.abs(self.recorder.actual() - paused_at).max(), 1e-4)
        self.assertEqual(self.client.get_state(), GoalStatus.ACTIVE)
        self.dash('play')
        self.assertTrue(self.client.wait_for_result(rospy.Duration(20)))
        self.assertEqual(self.client.get_state(), GoalStatus.SUCCEEDED, self.client.get_goal_status_text())
        self.assertLess(deviation(self.path_since(first), reference), 0.01)

    def test_blocked_joint_aborts_with_path_tolerance_violated_naming_it(self):
        self.client.send_goal(bent_goal())
        rospy.sleep(0.3)
        self.dash('block_joint 1')
        self.assertTrue(self.client.wait_for_result(rospy.Duration(10)))
        self.assertEqual(self.client.get_state(), GoalStatus.ABORTED)
        result = self.client.get_result()
        self.assertEqual(result.error_code, FollowJointTrajectoryResult.PATH_TOLERANCE_VIOLATED)
        self.assertIn("joint 'joint_2' position error", result.error_string)
        self.assertIn('exceeds 0.1 rad', result.error_string)

    def test_restart_after_moving_by_hand_holds_the_new_position(self):
        first = self.recorder.count()
        self.client.send_goal(bent_goal())
        self.wait_until_moved(first, 0.1)
        self.dash('stop')
        wait_for(lambda: not self.program_running, 10, 'the program to stop')
        self.wait_for_runtime_state(1)
        moved = HOME + [-0.2, 0.15, 0.1, 0.0, 0.05, -0.1]
        self.dash('set_joints ' + ','.join('%.6f' % q for q in moved))
        wait_for(lambda: numpy.abs(self.recorder.actual() - moved).max() <= 1e-6, 5, 'the driver to see the arm moved')
        first = self.recorder.count()
        self.dash('play')
        wait_for(lambda: self.program_running, 10, 'the program to start again')
        wait_for(lambda: self.recorder.count() - first > 200, 30, 'the states of 200 cycles')
        states = self.recorder.since(first)
        # Not one frame may have sent the arm anywhere else.
        for s in states:
            numpy.testing.assert_allclose(s.actual.positions, moved, atol=1e-6, rtol=0)
        # The controller restarted on the program start and commands the new position from its first cycle on.
        holding = [numpy.abs(numpy.array(s.desired.positions) - moved).max() <= 1e-6 for s in states]
        self.assertIn(True, holding)
        self.assertTrue(all(holding[holding.index(True):]))
        self.assertTrue(self.client.wait_for_result(rospy.Duration(5)))
        self.assertNotEqual(self.client.get_state(), GoalStatus.SUCCEEDED)

    def test_invalid_goals_are_rejected_with_their_error_codes(self):
        def spoiled(change):
            goal = bent_goal()
            change(goal.trajectory)
            return goal
        reversed_times = spoiled(lambda t: setattr(t.points[2], 'time_from_start', rospy.Duration(1.0)))
        cases = [
            ('unknown joint', goal_through([(1.0, HOME)], JOINTS[:5] + ['joint_7']),
             FollowJointTrajectoryResult.INVALID_JOINTS),
            ('missing joint', goal_through([(1.0, HOME[:5])], JOINTS[:5]), FollowJointTrajectoryResult.INVALID_JOINTS),
            ('times not increasing', reversed_times, FollowJointTrajectoryResult.INVALID_GOAL),
            ('sizes do not match', spoiled(lambda t: t.points[1].positions.pop()),
             FollowJointTrajectoryResult.INVALID_GOAL),
            ('stamp too old', spoiled(lambda t: setattr(t.header, 'stamp', rospy.Time.now() - rospy.Duration(10))),
             FollowJointTrajectoryResult.OLD_HEADER_TIMESTAMP),
        ]
        for name, goal, code in cases:
            with self.subTest(name):
                self.execute(goal, timeout=5)
                self.assertEqual(self.client.get_state(), GoalStatus.REJECTED)
                self.assertEqual(self.client.get_result().error_code, code)
                self.assertTrue(self.client.get_result().error_string)
        self.assertLess(numpy.abs(self.recorder.actual() - HOME).max(), 1e-4)

    def test_a_trajectory_beyond_the_point_limit_is_refused_and_services_answer_while_a_large_one_is_checked(self):
        from kestrel_rtde_msgs.srv import SetSpeedSlider
        rospy.wait_for_service('/kestrel_hardware_interface/set_speed_slider', 10)
        slider = rospy.ServiceProxy('/kestrel_hardware_interface/set_speed_slider', SetSpeedSlider, persistent=True)
        self.addCleanup(slider.close)
        took = []
        checking = threading.Event()

        def call_slider():
            while not checking.is_set():
                started = rospy.get_time()
                answered = slider(1.0).success
                took.append((rospy.get_time() - started, answered))
                rospy.sleep(0.01)

        def at_home(points):
            # The arm stays at home; the points only take their time to check.
            return goal_through([(2.0 * (i + 1) / points, HOME) for i in range(points)])

        too_many, limit = at_home(100001), at_home(100000)
        caller = threading.Thread(target=call_slider)
        caller.start()
        try:
            self.execute(too_many, timeout=30)
            self.assertEqual(self.client.get_state(), GoalStatus.REJECTED)
            self.assertEqual(self.client.get_result().error_code, FollowJointTrajectoryResult.INVALID_GOAL)
            self.assertEqual(self.client.get_result().error_string,
                             'The trajectory has 100001 points, more than the 100000 that this controller takes.')
            self.execute(limit, timeout=30)
            self.assertEqual(self.client.get_state(), GoalStatus.SUCCEEDED, self.client.get_goal_status_text())
        finally:
            checking.set()
            caller.join(10)
        self.assertTrue(took and all(answered for _, answered in took))
        # The services' own pace is a few ms; the bound leaves room for a loaded machine.
        self.assertLess(max(seconds for seconds, _ in took), 0.2, sorted(took)[-5:])


if __name__ == '__main__':
    rostest.rosrun('kestrel_bringup', 'scaled_trajectory', ScaledTrajectory, sys.argv)
