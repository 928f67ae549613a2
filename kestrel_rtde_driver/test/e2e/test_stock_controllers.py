"""The node with the stock controller tools against the simulated robot: position control, the switch refused while
the robot program is stopped, the controllers restarted when it plays again, and velocity control: a jog, the robot
braking when the command stream dies, switches between position and velocity control on a moving arm."""
import os
import signal
import time
import unittest

import rospy
from controller_manager_msgs.srv import ListControllers, SwitchController, SwitchControllerRequest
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
MIXED = ("[ERROR] [ros.kestrel_rtde_driver]: The controllers 'position_controller' (joint positions) and "
         "'velocity_controller' (joint velocities) cannot run together: the robot follows either positions or "
         "velocities. Stop one of them in the same switch.")
# The simulated robot's acceleration limit, rad/s^2.
ACCELERATION_LIMIT = 8.0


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
            'joint_state_controller/publish_rate': 250.0,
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
            rospy.Subscriber(NS + '/joint_states', JointState, self._on_joint_states, queue_size=1000),
            rospy.Subscriber(NS + '/kestrel_hardware_interface/robot_program_running', Bool, self._on_program),
        ]
        self.command = rospy.Publisher(NS + '/position_controller/command', Float64MultiArray, queue_size=1)
        self.velocity_command = rospy.Publisher(NS + '/velocity_controller/command', Float64MultiArray, queue_size=1)
        # Every joint state message while recording: (stamp, positions, velocities).
        self.recorded = None

    def tearDown(self):
        for subscriber in self.subscribers:
            subscriber.unregister()
        self.command.unregister()
        self.velocity_command.unregister()

    def _on_joint_states(self, msg):
        self.joint_states = dict(zip(msg.name, msg.position))
        if self.recorded is not None:
            order = [msg.name.index(j) for j in JOINTS]
            self.recorded.append((msg.header.stamp.to_sec(), [msg.position[i] for i in order],
                                  [msg.velocity[i] for i in order]))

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

    def start_position_control(self):
        """The joint states and the position controller run, the velocity controller is loaded."""
        self.child('spawner', ['rosrun', 'controller_manager', 'spawner', '__ns:=' + NS, 'joint_state_controller',
                               'position_controller'])
        self.child('stopped_spawner', ['rosrun', 'controller_manager', 'spawner', '__ns:=' + NS, '--stopped',
                                       'velocity_controller'])
        self.assertTrue(wait_until(lambda: close_to(self.reported(), START, 1e-3), 30), 'no joint states')
        self.assertTrue(wait_until(lambda: self.program_running is True, 10))
        self.assertTrue(wait_until(lambda: self._loaded('velocity_controller') and self._running('position_controller'),
                                   30))

    def jog(self, velocities):
        self.velocity_command.publish(Float64MultiArray(data=velocities))

    def wait_standing(self, timeout=5):
        """The robot's joints stand still (two answers of its dashboard 50 ms apart agree); its last answer."""
        def standing():
            before = self.robot_joints()
            time.sleep(0.05)
            after = self.robot_joints()
            return after if close_to(before, after, 1e-9) else None
        return session.wait_for(standing, timeout, 'the joints to stand still')

    def test_a_jog_moves_the_joint_by_its_velocity_times_the_time(self):
        self.start_position_control()
        self.assertTrue(self.switch(['velocity_controller'], ['position_controller']))
        self.assertTrue(wait_until(lambda: self.velocity_command.get_num_connections() > 0, 10))
        before = self.wait_standing()
        speed = 0.4
        self.jog([0, 0, 0, 0, 0, speed])
        time.sleep(1.0)
        self.jog([0.0] * 6)
        after = self.wait_standing()
        moved = after[5] - before[5]
        self.assertAlmostEqual(moved, speed * 1.0, delta=0.02 * speed, msg=(before, after))
        self.assertTrue(close_to(after[:5], before[:5], 1e-9), (before, after))

    def test_the_robot_brakes_by_itself_when_the_command_stream_dies_mid_jog(self):
        self.start_position_control()
        self.assertTrue(self.switch(['velocity_controller'], ['position_controller']))
        self.assertTrue(wait_until(lambda: self.velocity_command.get_num_connections() > 0, 10))
        speed = 0.5
        self.jog([0, 0, 0, 0, 0, speed])
        cruising = []
        session.wait_for(lambda: len(self.moving_positions(cruising, speed)) > 2, 5, 'the jog at full speed')
        self.node.signal(signal.SIGKILL)
        killed = self.robot_joints()[5]
        trace = [(time.monotonic(), self.robot_joints()[5])]
        while time.monotonic() - trace[0][0] < 0.6:
            trace.append((time.monotonic(), self.robot_joints()[5]))
        stopped = self.wait_standing()[5]
        # It went on for at least the braking distance at the acceleration limit, and braked: each step between two
        # answers no faster than the jog.
        braking = speed * speed / (2 * ACCELERATION_LIMIT)
        self.assertGreater(stopped - killed, 0.9 * braking, trace)
        self.assertLess(stopped - killed, braking + speed * 0.2, trace)
        for (t0, q0), (t1, q1) in zip(trace, trace[1:]):
            self.assertLessEqual(q1 - q0, speed * (t1 - t0) + 1e-3, trace)
            self.assertGreaterEqual(q1 - q0, -1e-9, trace)

    def moving_positions(self, into, speed):
        """Appends the robot's joint 6 while it moves at speed; the list."""
        q = self.robot_joints()[5]
        time.sleep(0.02)
        q2 = self.robot_joints()[5]
        if abs((q2 - q) / 0.02 - speed) < 0.2 * speed:
            into.append(q2)
        return into

    def test_switching_between_position_and_velocity_control_on_a_moving_arm_never_jumps(self):
        self.start_position_control()
        self.assertTrue(wait_until(lambda: self.command.get_num_connections() > 0, 10))
        self.recorded = []
        self.send(TARGET)
        self.assertTrue(wait_until(lambda: not close_to(self.reported(), START, 0.1), 10))

        # Mid-motion to velocity control: a position and a velocity controller never run together.
        self.assertFalse(self.switch(['velocity_controller'], []))
        self.assertTrue(wait_until(lambda: MIXED in self.node_lines(), 5), self.node.output())
        self.assertTrue(self.switch(['velocity_controller'], ['position_controller']))
        self.jog([0.3, -0.3, 0, 0, 0, 0.3])
        time.sleep(0.5)
        # And back to position control while the jog goes on: the controller holds where the arm is.
        self.assertTrue(self.switch(['position_controller'], ['velocity_controller']))
        held = self.wait_standing()
        time.sleep(0.3)
        self.assertTrue(close_to(self.reported(), held, 1e-3), (self.reported(), held))
        recorded, self.recorded = self.recorded, None

        # A jump is a step of the positions that the reported speeds do not explain.
        worst = 0.0
        for (t0, q0, v0), (t1, q1, v1) in zip(recorded, recorded[1:]):
            for j in range(6):
                worst = max(worst, abs(q1[j] - q0[j] - (v0[j] + v1[j]) / 2 * (t1 - t0)))
        self.assertLess(worst, 0.01)
        self.assertGreater(len(recorded), 100)
        moved = [abs(recorded[-1][1][j] - START[j]) for j in range(6)]
        self.assertGreater(max(moved), 0.1, 'the arm moved under both kinds of control')

    def test_velocity_faults_never_move_the_arm_on_bad_data(self):
        self.start_position_control()
        self.assertTrue(self.switch(['velocity_controller'], ['position_controller']))
        self.assertTrue(wait_until(lambda: self.velocity_command.get_num_connections() > 0, 10))
        jog = [0, 0, 0, 0, 0, 0.3]
        limit = (" is not a number within the joint speed limit of 2 rad/s: the robot gets keep-alives instead and "
                 "brakes until the commands are within it again")
        # (name, the fault, what ends it, whether the jog goes on afterwards, the ERROR it logs once). A velocity that
        # is not a number never gets this far: the group controller refuses it.
        cases = [
            ('beyond the speed limit', lambda: self.jog([2.5, 0, 0, 0, 0, 0.3]), lambda: self.jog(jog), True,
             "The velocity command 2.5 rad/s for joint 'joint_1'" + limit),
            ('no fresh sample', lambda: self.robot('stall_rtde 700'), lambda: time.sleep(0.5), True,
             'Could not get fresh data package from robot'),
            ('an unusable sample', lambda: self.robot('override_field actual_q 5 nan 350'), lambda: time.sleep(0.5),
             True, "A sample from the robot holds nan in 'actual_q'"),
            # The restarted velocity controller commands 0 whatever it was told before the stop.
            ('the program stopped and played again', lambda: self.robot('stop'), self.play_again, False,
             None),
        ]
        for name, fault, end, goes_on, error in cases:
            with self.subTest(name):
                self.jog(jog)
                self.assertTrue(wait_until(lambda: self.joint_6_moves(), 5), 'not jogging')
                logged = len(self.node_lines())
                fault()
                self.wait_standing(timeout=0.4)
                end()
                if goes_on:
                    self.assertTrue(wait_until(lambda: self.joint_6_moves(), 5), 'the jog did not go on')
                else:
                    time.sleep(0.5)
                    self.assertFalse(self.joint_6_moves())
                lines = self.node_lines()[logged:]
                if error:
                    self.assertEqual(1, sum(error in line for line in lines), lines)

    def joint_6_moves(self):
        before = self.robot_joints()[5]
        time.sleep(0.05)
        return abs(self.robot_joints()[5] - before) > 1e-4

    def play_again(self):
        self.assertTrue(wait_until(lambda: self.program_running is False, 5))
        time.sleep(0.3)
        self.assertTrue(self.robot('play').startswith('ok'))
        self.assertTrue(wait_until(lambda: self.program_running is True, 10))
        time.sleep(0.3)

    def _loaded(self, name):
        try:
            rospy.wait_for_service(NS + '/controller_manager/list_controllers', 1)
            listed = rospy.ServiceProxy(NS + '/controller_manager/list_controllers', ListControllers)()
        except (rospy.ROSException, rospy.ServiceException):
            return False
        return any(c.name == name for c in listed.controller)

    def _running(self, name):
        rospy.wait_for_service(NS + '/controller_manager/list_controllers', 1)
        listed = rospy.ServiceProxy(NS + '/controller_manager/list_controllers', ListControllers)()
        return any(c.name == name and c.state == 'running' for c in listed.controller)


if __name__ == '__main__':
    unittest.main()
