#!/usr/bin/python3
"""The robot's health as a ROS user reads it with the stock tools, through sim_bringup.launch against a simulated
robot that starts powered off: robot_status (industrial_msgs/RobotStatus) through power-off, power-on, play and a
protective stop; /diagnostics through the faults that the simulator injects: a protective stop, a stalled RTDE
stream and a dropped command connection."""
import os
import threading
import time
import unittest

from kestrel_rtde_driver import dashboard_services, session
from kestrel_rtde_driver.ros_test_case import RosTestCase, free_robot_address
from kestrel_rtde_driver.session import JOINTS, NODE

OK, WARN, ERROR = 0, 1, 2  # diagnostic_msgs/DiagnosticStatus levels
# How late robot_status may show a change: it is looked at every 20 ms; the rest is the machine's load.
CHANGE_LATENCY = 0.5
# A robot_status goes out at least once a second; the margin is the machine's load.
LONGEST_STATUS_GAP = 1.5


class Received:
    """Every message of a topic with the monotonic time of its arrival."""

    def __init__(self, topic, kind):
        import rospy
        self.lock = threading.Lock()
        self.messages = []
        self.subscriber = rospy.Subscriber(topic, kind, self.add, queue_size=100)

    def add(self, msg):
        with self.lock:
            self.messages.append((time.monotonic(), msg))

    def since(self, start):
        with self.lock:
            return [(t, m) for t, m in self.messages if t >= start]


class RobotHealthTest(RosTestCase):

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.robot = free_robot_address()
        cls.launch = cls.start('sim_bringup', ['roslaunch', 'kestrel_bringup', 'sim_bringup.launch',
                                               'robot_ip:=' + cls.robot, 'start_mode:=power_off'])
        import rospy
        from diagnostic_msgs.msg import DiagnosticArray
        from industrial_msgs.msg import RobotStatus
        from std_msgs.msg import Bool
        os.environ.update(cls.env)
        rospy.init_node('robot_health_test', anonymous=True, disable_signals=True)
        cls.statuses = Received('/robot_status', RobotStatus)
        cls.diagnostics = Received('/diagnostics', DiagnosticArray)
        cls.program = Received(NODE + '/robot_program_running', Bool)
        cls.dashboard = dashboard_services.DashboardServices()

    def trigger(self, name):
        success, message = self.dashboard.trigger(name)
        self.assertTrue(success, '%s: %s' % (name, message))

    def raw(self, query):
        success, answer = self.dashboard.raw(query)
        self.assertTrue(success and answer.startswith('ok'), '%s: %s' % (query, answer))

    def wait_for_program(self, running):
        session.wait_for(lambda: self.program.messages and self.program.messages[-1][1].data is running, 30,
                         'robot_program_running to be %s' % running)

    def status_after(self, start, what, **fields):
        """The first robot_status received after start whose fields (TriState and RobotMode by their val) have the
        given values, and the seconds from start to it."""
        def matches(msg):
            return all((value if name == 'error_code' else value.val) == fields[name]
                       for name, value in ((n, getattr(msg, n)) for n in fields))
        try:
            received, msg = session.wait_for(
                lambda: next(((t, m) for t, m in self.statuses.since(start) if matches(m)), None), 30, what)
        except TimeoutError as error:
            last = self.statuses.messages[-1][1] if self.statuses.messages else None
            raise AssertionError('%s; the last robot_status:\n%s' % (error, last))
        return msg, received - start

    def diagnostic_after(self, start, name, condition, what):
        """The first status of the node's diagnostics named name, of a /diagnostics message received after start,
        for which condition(level, message, values) holds; as (level, message, values)."""
        full_name = NODE[1:] + ': ' + name

        def found():
            for _, msg in self.diagnostics.since(start):
                for status in msg.status:
                    if status.name == full_name:
                        entry = (status.level, status.message, {v.key: v.value for v in status.values})
                        if condition(*entry):
                            return entry
            return None
        try:
            return session.wait_for(found, 30, what)
        except TimeoutError as error:
            last = [s for _, m in self.diagnostics.messages[-3:] for s in m.status if s.name == full_name]
            raise AssertionError('%s; the last statuses of %s:\n%s' % (error, full_name, last))

    def test_a_robot_status_through_power_off_power_on_play_and_a_protective_stop(self):
        from industrial_msgs.msg import RobotMode, TriState
        T, F = TriState.TRUE, TriState.FALSE
        start = time.monotonic()
        self.status_after(start, 'a powered-off arm', mode=RobotMode.MANUAL, e_stopped=F, drives_powered=F,
                          motion_possible=F, in_error=F, error_code=0)
        level, message, values = self.diagnostic_after(start, 'Robot', lambda level, *_: level == WARN,
                                                       'the robot status to warn')
        self.assertEqual(values['Robot mode'], 'POWER_OFF (3)')
        self.assertIn('power it on', message)

        # Nothing changes: still at least one a second.
        quiet = time.monotonic()
        time.sleep(3.5)
        arrivals = [t for t, _ in self.statuses.since(quiet)]
        self.assertGreaterEqual(len(arrivals), 3)
        self.assertLess(max(b - a for a, b in zip(arrivals, arrivals[1:])), LONGEST_STATUS_GAP)

        asked = time.monotonic()
        self.trigger('power_on')
        _, latency = self.status_after(asked, 'powered drives', drives_powered=T, motion_possible=F)
        self.assertLess(latency, CHANGE_LATENCY + 0.5, 'the dashboard call included')
        self.trigger('brake_release')
        asked = time.monotonic()
        self.trigger('play')
        self.wait_for_program(True)
        self.status_after(asked, 'a robot that can move', mode=RobotMode.AUTO, e_stopped=F, drives_powered=T,
                          motion_possible=T, in_error=F, error_code=0)

        asked = time.monotonic()
        here = list(self.dashboard_joints())
        self.send_trajectory('', JOINTS, [q + 0.2 for q in here], 1)
        self.status_after(asked, 'the arm moving', in_motion=T, motion_possible=T)
        self.status_after(asked, 'the arm at rest again', in_motion=F, motion_possible=T)

        asked = time.monotonic()
        self.raw('protective_stop')
        _, latency = self.status_after(asked, 'the protective stop', in_error=T, error_code=3, motion_possible=F,
                                       drives_powered=T)
        self.assertLess(latency, CHANGE_LATENCY)
        level, message, values = self.diagnostic_after(asked, 'Robot', lambda level, *_: level == ERROR,
                                                       'the robot status to be an error')
        self.assertEqual((message, values['Safety mode']),
                         ('Protective stop: clear its cause, unlock it and play', 'PROTECTIVE_STOP (3)'))
        self.assertEqual(values['Control program running'], 'no')

        asked = time.monotonic()
        self.trigger('unlock_protective_stop')
        self.trigger('play')
        self.wait_for_program(True)
        self.status_after(asked, 'the robot back', mode=RobotMode.AUTO, motion_possible=T, in_error=F, error_code=0)
        _, message, values = self.diagnostic_after(asked, 'Robot', lambda level, *_: level == OK,
                                                   'the robot status to be OK')
        self.assertEqual((message, values['Safety mode'], values['Robot mode']),
                         ('The control program runs', 'NORMAL (1)', 'RUNNING (7)'))

    def test_b_diagnostics_through_a_stalled_stream_and_a_dropped_command_connection(self):
        self.wait_for_program(True)
        start = time.monotonic()
        _, _, values = self.diagnostic_after(start, 'Command channel', lambda level, *_: level == OK,
                                             'a connected command channel')
        self.assertEqual(values['Connected'], 'yes')
        self.assertGreater(float(values['Joint commands per second']), 0)
        _, _, before = self.diagnostic_after(start, 'Robot connection', lambda level, *_: level == OK,
                                             'a connected robot')
        self.assertEqual(before['Connected'], 'yes')

        # Shorter than the driver's silence limit: samples go missing, no reconnection.
        stalled = time.monotonic()
        self.raw('stall_rtde 300')
        _, message, values = self.diagnostic_after(
            stalled, 'Robot connection', lambda level, *_: level == WARN, 'the connection to warn of missing samples')
        self.assertIn('cycles without a sample', message)
        self.assertGreater(int(values['Cycles without a sample in the last second']), 0)
        self.assertEqual(values['Last fault'], 'cycles without a sample')
        self.assertEqual(values['Reconnections since start'], before['Reconnections since start'])

        # Longer than the silence limit: the driver connects again.
        stalled = time.monotonic()
        self.raw('stall_rtde 1500')
        _, _, values = self.diagnostic_after(
            stalled, 'Robot connection', lambda level, *_: level == WARN, 'the connection to warn of the stall')
        self.assertGreater(int(values['Cycles without a sample in the last second']), 0)
        _, _, values = self.diagnostic_after(
            stalled, 'Robot connection',
            lambda level, _, values: level == OK and
            int(values['Reconnections since start']) > int(before['Reconnections since start']),
            'the connection back after a reconnection')
        self.assertNotEqual(values['Last fault ended'], 'it lasts')
        self.wait_for_program(True)

        dropped = time.monotonic()
        self.raw('drop_command')
        self.wait_for_program(False)
        level, message, values = self.diagnostic_after(
            dropped, 'Command channel', lambda level, *_: level == WARN, 'the command channel to warn')
        self.assertEqual((message, values['Connected']),
                         ('No control program connected: the robot program lost its command connection', 'no'))
        _, message, values = self.diagnostic_after(dropped, 'Robot', lambda level, *_: level == WARN,
                                                   'the robot status to warn')
        self.assertEqual(message, 'A controller commands the joints, but the robot program lost its command connection')
        self.assertEqual(values['Why not'], 'the robot program lost its command connection')

        played = time.monotonic()
        self.trigger('play')
        self.wait_for_program(True)
        self.diagnostic_after(played, 'Command channel', lambda level, _, values: level == OK and
                              values['Connected'] == 'yes', 'the command channel connected again')

    def dashboard_joints(self):
        success, answer = self.dashboard.raw('joints')
        self.assertTrue(success, answer)
        return [float(q) for q in answer.split(None, 1)[-1].split(',')]


if __name__ == '__main__':
    unittest.main()
