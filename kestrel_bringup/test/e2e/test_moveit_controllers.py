#!/usr/bin/python3
"""The MoveIt controller list of the bring-up (kestrel_rtde_driver/config/moveit_controllers.yaml, loaded by
moveit_controllers.launch) end to end, for one arm of a cell: every controller it lists takes a goal as MoveIt's simple
controller manager sends it, at "<name>/<action_ns>" with all the joints of its entry, and moves the arm."""
import unittest

from kestrel_rtde_driver import session
from kestrel_rtde_driver.ros_test_case import RosTestCase, free_robot_address, joints_of
from kestrel_rtde_driver.session import NODE

NS = 'left'
PREFIX = 'left_'


class MoveItControllersTest(RosTestCase):

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        robot = free_robot_address()
        cls.launch = cls.start('sim_bringup', ['roslaunch', 'kestrel_bringup', 'sim_bringup.launch', 'ns:=' + NS,
                                               'tf_prefix:=' + PREFIX, 'robot_ip:=' + robot])
        cls.dashboard = session.Dashboard.when_up(robot)
        cls.join_graph('moveit_controllers_test')

    @classmethod
    def tearDownClass(cls):
        cls.dashboard.close()
        super().tearDownClass()

    def controller_states(self):
        listed = self.call('/%s/controller_manager/list_controllers' % NS)['controller']
        return {c['name']: c['state'] for c in listed}

    def run_only(self, controller):
        """Switches the arm's trajectory controllers so that only `controller` of them runs."""
        others = [c for c in ('scaled_pos_joint_traj_controller', 'pos_joint_traj_controller') if c != controller]
        answer = self.call('/%s/controller_manager/switch_controller' % NS,
                           '{start_controllers: [%s], stop_controllers: [%s], strictness: 1}'
                           % (controller, ', '.join(others)))
        self.assertTrue(answer['ok'])
        self.assertEqual(self.controller_states()[controller], 'running')

    def moveit_goal(self, joints, start, target):
        """A goal as MoveIt's planners make it: the start state at time 0, then points with velocities and
        accelerations for every joint, no header stamp."""
        from control_msgs.msg import FollowJointTrajectoryGoal
        from trajectory_msgs.msg import JointTrajectoryPoint
        import rospy
        goal = FollowJointTrajectoryGoal()
        goal.trajectory.joint_names = joints
        for seconds, fraction, speed in ((0.0, 0.0, 0.0), (0.75, 0.5, 1.0), (1.5, 1.0, 0.0)):
            goal.trajectory.points.append(JointTrajectoryPoint(
                positions=[a + fraction * (b - a) for a, b in zip(start, target)],
                velocities=[speed * (b - a) / 0.75 for a, b in zip(start, target)],
                accelerations=[0.0] * len(joints), time_from_start=rospy.Duration(seconds)))
        return goal

    def test_each_listed_controller_takes_a_goal_at_its_action_namespace_with_the_listed_joints(self):
        import actionlib
        import rospy
        from actionlib_msgs.msg import GoalStatus
        from control_msgs.msg import FollowJointTrajectoryAction
        self.run_tool('roslaunch', 'kestrel_rtde_driver', 'moveit_controllers.launch', 'ns:=' + NS,
                      'tf_prefix:=' + PREFIX)
        listed = rospy.get_param('/controller_list')
        self.assertEqual(sorted(entry['name'] for entry in listed),
                         [NS + '/pos_joint_traj_controller', NS + '/scaled_pos_joint_traj_controller'])
        self.assertEqual([entry['default'] for entry in listed].count(True), 1)
        session.wait_for(lambda: self.echo('/%s%s/robot_program_running' % (NS, NODE))['data'], 60,
                         'the robot program to run')
        session.wait_for(lambda: self.controller_states().get('scaled_pos_joint_traj_controller') == 'running'
                         and self.controller_states().get('pos_joint_traj_controller') in ('stopped', 'initialized'),
                         60, 'the spawners to load the trajectory controllers')
        for step, entry in enumerate(listed):
            with self.subTest(entry['name']):
                self.assertEqual(entry['type'], 'FollowJointTrajectory')
                self.assertEqual(entry['joints'], [PREFIX + 'joint_%d' % i for i in range(1, 7)])
                self.run_only(entry['name'].split('/')[-1])
                # MoveIt's controller manager resolves the name in move_group's namespace, here the root.
                client = actionlib.SimpleActionClient(entry['name'] + '/' + entry['action_ns'],
                                                      FollowJointTrajectoryAction)
                self.assertTrue(client.wait_for_server(rospy.Duration(30)))
                start = joints_of(self.dashboard('joints'))
                target = [q + (0.2 if step % 2 == 0 else -0.2) for q in start]
                client.send_goal(self.moveit_goal(entry['joints'], start, target))
                self.assertTrue(client.wait_for_result(rospy.Duration(30)))
                self.assertEqual(client.get_state(), GoalStatus.SUCCEEDED, client.get_goal_status_text())
                reached = joints_of(self.dashboard('joints'))
                for q, t in zip(reached, target):
                    self.assertAlmostEqual(q, t, delta=0.1)  # the bring-up's goal tolerance
        self.run_only('scaled_pos_joint_traj_controller')


if __name__ == '__main__':
    unittest.main()
