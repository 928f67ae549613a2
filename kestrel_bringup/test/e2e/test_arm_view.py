#!/usr/bin/python3
"""The arm as users see it: sim_bringup.launch rviz:=true on a screen of its own (Xvfb) shows the arm, and the
frames of the URDF agree with the pose that the robot reports for its tool over a set of joint positions."""
import math
import os
import tempfile
import time
import unittest

from kestrel_rtde_driver import session
from kestrel_rtde_driver.ros_test_case import RosTestCase, free_robot_address, joints_of
from kestrel_rtde_driver.session import JOINTS, NODE

# Joint positions in rad, each a trajectory of MOVE_SECONDS away from the one before.
POSITIONS = [
    [0.0, -1.5708, 1.5708, -1.5708, -1.5708, 0.0],
    [0.8, -1.0, 1.2, -0.5, 0.9, 1.5],
    [-1.2, -2.0, 0.5, 1.0, -0.7, -2.0],
    [1.5, -0.4, 2.2, -2.5, 0.6, 2.8],
]
MOVE_SECONDS = 3
# The arm's orange (0.95, 0.5, 0.1) under rviz's lighting, and how many pixels of it a picture of the arm holds at
# least: the arm fills a few thousand, rviz's own icons a few dozen.
ARM_PIXELS = 1500


def orange_pixels(path):
    import matplotlib
    matplotlib.use('Agg')
    import matplotlib.image
    rgb = matplotlib.image.imread(path)[:, :, :3] * 255.0
    r, g, b = rgb[..., 0], rgb[..., 1], rgb[..., 2]
    return int(((r > 100) & (g > 0.3 * r) & (g < 0.7 * r) & (b < 0.35 * r)).sum())


class ArmViewTest(RosTestCase):

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.screen = session.Screen(cls.env, cls.log_dir)
        cls.children.append(cls.screen)
        cls.robot = free_robot_address()
        cls.launch = session.Child('sim_bringup', ['roslaunch', 'kestrel_bringup', 'sim_bringup.launch',
                                                   'robot_ip:=' + cls.robot, 'rviz:=true'],
                                   cls.screen.environment(cls.env), cls.log_dir)
        cls.children.append(cls.launch)
        cls.dashboard = session.Dashboard.when_up(cls.robot)
        cls.join_graph('arm_view_test')

    @classmethod
    def tearDownClass(cls):
        cls.dashboard.close()
        super().tearDownClass()

    def setUp(self):
        self.assertTrue(self.launch.running(), self.launch.output())
        session.wait_for(lambda: self.echo(NODE + '/robot_program_running')['data'], 60,
                         'the robot program to run')

    def test_rviz_shows_the_arm(self):
        picture = os.path.join(tempfile.mkdtemp(prefix='kestrel_rviz_'), 'rviz.png')
        self.addCleanup(os.remove, picture)

        def arm_in_view():
            self.assertTrue(self.launch.running(), self.launch.output())
            self.screen.photograph(picture)
            return orange_pixels(picture) >= ARM_PIXELS or time.sleep(1.0)
        try:
            session.wait_for(arm_in_view, 90, 'rviz to show the arm')
        except TimeoutError:
            self.fail('%d pixels of the arm in the picture of rviz, fewer than %d' % (orange_pixels(picture),
                                                                                        ARM_PIXELS))
        self.assertIn('/rviz', self.run_tool('rosnode', 'list').split())

    def test_the_urdf_frames_agree_with_the_robots_tool_pose_over_joint_positions(self):
        import rospy
        session.wait_for(lambda: 'scaled_pos_joint_traj_controller' in self.run_tool('rostopic', 'list'), 60,
                         'the trajectory controller')

        def disagreement():
            measured = self.tf.lookup_transform('base', 'tool0_controller', rospy.Time(0), rospy.Duration(10))
            described = self.tf.lookup_transform('base', 'tool0', rospy.Time(0), rospy.Duration(10))
            t1, t2 = measured.transform.translation, described.transform.translation
            q1, q2 = measured.transform.rotation, described.transform.rotation
            dot = min(1.0, abs(q1.x * q2.x + q1.y * q2.y + q1.z * q2.z + q1.w * q2.w))
            return math.dist((t1.x, t1.y, t1.z), (t2.x, t2.y, t2.z)), 2 * math.acos(dot)

        for target in POSITIONS:
            with self.subTest(target=target):
                self.send_trajectory('', JOINTS, target, MOVE_SECONDS)
                session.wait_for(
                    lambda: all(abs(q - t) < 1e-3 for q, t in zip(joints_of(self.dashboard('joints')), target)), 30,
                    'the arm to reach %s' % target)
                # Both frames follow the robot at their own rates: the description through joint_states.
                try:
                    session.wait_for(lambda: all(e < limit for e, limit in zip(disagreement(), (1e-3, 1e-3))),
                                     10, 'tool0 to agree with tool0_controller')
                except TimeoutError:
                    self.fail('tool0 and tool0_controller %.4f m and %.4f rad apart' % disagreement())


if __name__ == '__main__':
    unittest.main()
