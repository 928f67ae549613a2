"""The node with the stock controller tools against the simulated robot: position control, the switch refused while
the robot program is stopped, the controllers restarted when it plays again, and a stock velocity controller refused
for want of a velocity interface."""
import os
import time
import unittest

import rospy
from controller_manager_msgs.srv import ListControllers, LoadController, SwitchController, SwitchControllerRequest
from kestrel_rtde_driver import session
from kestrel_rtde_driver.ros_test_case import RosTestCase, free_robot_address
from kestrel_rtde_driver.session import JOINTS, NODE
from sensor_msgs.msg import JointState
from std_msgs.msg import Bool, Float64MultiArray

NS = '/e2e'
START = [0.0, -1.5708, 1.5708, -1.5708, -1.5708, 0.0]
TARGET = [0.3, -1.2, 1.2, -1.3, -1.6, 0.4]
MOVED_BY_HAND = [-0.3, -1.8, 1.9, -1.2, -1.4, -0.5]
LATER = [0.1, -1.4, 1.4, -1.4, -1.5, 0.1]
REFUSED = ("[ERROR] [ros.kestrel_rtde_driver]: Robot control is currently inactive. Starting controllers that claim "
           "resources is currently not possible. Not starting controller 'second_joint_state_controller'")
NO_VELOCITY = ("This controller requires a hardware interface of type 'hardware_interface::VelocityJointInterface'. "
               "Make sure this is registered in the hardware_interface::RobotHW class.")


def close_to(actual, expected, tolerance):
    return actual is not None and all(abs(a - e) < tolerance for a, e in zip(actual, expected))


def wait_until(condition, timeout):
    """True as soon as condition() holds, False when timeout seconds pass first."""
    try:
        return session.wait_for(condition, timeout, 'a condition')
    except TimeoutError:
        return False


class StockControllersTest(RosTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        os.environ.update(cls.env)
        rospy.init_node('end_to_end_test', anonymous=True, disable_signals=True)

    def child(self, name, argv, env=None):
        """A process that ends with the test."""
        child = session.Child(name, argv, env or self.env, self.log_dir)
        self.addCleanup(child.stop)
        return child

    def node_lines(self):
        return session.Child.lines(self.node.output())

    def setUp(self):
        address = free_robot_address()
        self.child('robot_' + self.id().rsplit('.', 1)[-1], session.robot_argv(address))
        self.robot = session.Dashboard.when_up(address)
        self.addCleanup(self.robot.close)
        self.master.set_params(NS + NODE + '/', session.node_params(address))
        self.master.set_params(NS + '/', {
            'hardware_interface/joints': JOINTS,
            'joint_state_controller/type': 'joint_state_controller/JointStateController',
            'joint_state_controller/publish_rate': 100.0,
            'second_joint_state_controller/type': 'joint_state_controller/JointStateController',
            'second_joint_state_controller/publish_rate': 10.0,
            'position_controller/type': 'position_controllers/JointGroupPositionController',
            'position_controller/joints': JOINTS,
            'velocity_controller/type': 'velocity_controllers/JointGroupVelocityController',
            'velocity_controller/joints': JOINTS,
        })
        self.node = self.child('node_' + self.id().rsplit('.', 1)[-1], session.node_argv({}, NS),
                               env=dict(self.env, **session.WHOLE_LINES))
        self.assertTrue(session.serving(self.master, self.node, NS + NODE + '/hand_back_control'), self.node.output())
        self.joint_states = None
        self.program_running = None
        self.subscribers = [
            rospy.Subscriber(NS + '/joint_states', JointState, self._on_joint_states),
            rospy.Subscriber(NS + '/kestrel_hardware_interface/robot_program_running', Bool, self._on_program),
        ]
        self.command = rospy.Publisher(NS + '/position_controller/command', Float64MultiArray, queue_size=1)

    def tearDown(self):
        for subscriber in self.subscribers:
            subscriber.unregister()
        self.command.unregister()

    def _on_joint_states(self, msg):
        self.joint_states = dict(zip(msg.name, msg.position))

    def _on_program(self, msg):
        self.program_running = msg.data

    def reported(self):
        states = self.joint_states
        return [states[j] for j in JOINTS] if states and all(j in states for j in JOINTS) else None

    def robot_joints(self):
        answer = self.robot('joints')
        return [float(v) for v in answer.split(' ', 1)[1].split(',')] if answer.startswith('ok ') else None

    def send(self, positions):
        self.command.publish(Float64MultiArray(data=positions))

    def reaches(self, positions, timeout=10):
        """The robot arrives at the positions and joint_states reports them."""
        return wait_until(lambda: close_to(self.robot_joints(), positions, 1e-3)
                          and close_to(self.reported(), positions, 1e-3), timeout)

    def switch(self, start, stop_):
        rospy.wait_for_service(NS + '/controller_manager/switch_controller', 10)
        call = rospy.ServiceProxy(NS + '/controller_manager/switch_controller', SwitchController)
        return call(start_controllers=start, stop_controllers=stop_, strictness=SwitchControllerRequest.STRICT,
                    start_asap=False, timeout=5.0).ok

    def test_position_control_program_stop_and_restart(self):
        self.child('spawner', ['rosrun', 'controller_manager', 'spawner', '__ns:=' + NS, 'joint_state_controller',
                               'position_controller'])
        self.assertTrue(wait_until(lambda: close_to(self.reported(), START, 1e-3), 30), 'no joint states')
        self.assertTrue(wait_until(lambda: self.program_running is True, 10))

        # A command reaches the robot, and the joint states follow.
        self.assertTrue(wait_until(lambda: self.command.get_num_connections() > 0, 10))
        self.send(TARGET)
        self.assertTrue(self.reaches(TARGET), (self.robot_joints(), self.reported()))

        # The program stops: no claiming controller may start. The operator moves the arm meanwhile.
        self.assertTrue(self.robot('stop').startswith('ok'))
        self.assertTrue(wait_until(lambda: self.program_running is False, 10))
        self.child('later_spawner', ['rosrun', 'controller_manager', 'spawner', '__ns:=' + NS, '--stopped',
                                     'second_joint_state_controller'])
        self.assertTrue(wait_until(lambda: self._loaded('second_joint_state_controller'), 30))
        self.assertFalse(self.switch(['second_joint_state_controller'], []))
        self.assertTrue(wait_until(lambda: REFUSED in self.node_lines(), 5), self.node.output())
        self.assertTrue(self.robot('set_joints ' + ','.join(str(q) for q in MOVED_BY_HAND))
                        .startswith('ok'))
        self.assertTrue(wait_until(lambda: close_to(self.reported(), MOVED_BY_HAND, 1e-3), 10))

        # Play: the program starts again, the position controller restarts where the arm now is instead of driving
        # it back to its old command, and it follows new commands (it was restarted once, not every cycle).
        self.assertTrue(self.robot('play').startswith('ok'))
        self.assertTrue(wait_until(lambda: self.program_running is True, 10))
        time.sleep(1.0)
        self.assertTrue(close_to(self.robot_joints(), MOVED_BY_HAND, 0.02), self.robot_joints())
        self.send(LATER)
        self.assertTrue(self.reaches(LATER), (self.robot_joints(), self.reported()))
        self.assertTrue(self.switch(['second_joint_state_controller'], []))

    def test_velocity_group_controller_is_refused_for_want_of_a_velocity_interface(self):
        rospy.wait_for_service(NS + '/controller_manager/load_controller', 10)
        load = rospy.ServiceProxy(NS + '/controller_manager/load_controller', LoadController)
        self.assertFalse(load('velocity_controller').ok)
        self.assertTrue(wait_until(lambda: any(NO_VELOCITY in line for line in self.node_lines()), 5),
                        self.node.output())
        self.assertFalse(self._loaded('velocity_controller'))

        # The refusal leaves nothing behind: the position controller of the same joints loads and runs.
        self.assertTrue(wait_until(lambda: self.program_running is True, 10))
        self.assertTrue(load('position_controller').ok)
        self.assertTrue(self.switch(['position_controller'], []))

    def _loaded(self, name):
        try:
            rospy.wait_for_service(NS + '/controller_manager/list_controllers', 1)
            listed = rospy.ServiceProxy(NS + '/controller_manager/list_controllers', ListControllers)()
        except (rospy.ROSException, rospy.ServiceException):
            return False
        return any(c.name == name for c in listed.controller)


if __name__ == '__main__':
    unittest.main()
