#!/usr/bin/python3
"""kestrel_dashboard_client, started with rosrun as a user would, against the simulated robot and against a robot
that never answers: its services, its mode topics and its time-outs."""
import os
import socket
import threading
import time
import unittest

from kestrel_rtde_driver import session
from kestrel_rtde_driver.ros_test_case import RosTestCase, free_robot_address

CLIENT = '/kestrel_dashboard_client'
SILENT_CLIENT = '/silent_dashboard_client'


def start_rospy(env, name):
    import rospy
    os.environ.update(env)
    rospy.init_node(name, anonymous=True, disable_signals=True)


def service(name, type_name, node=CLIENT):
    import rospy
    from kestrel_rtde_msgs import srv
    from std_srvs.srv import Trigger
    service_type = Trigger if type_name == 'Trigger' else getattr(srv, type_name)
    rospy.wait_for_service(node + '/' + name, 30)
    return rospy.ServiceProxy(node + '/' + name, service_type)


class LatestMessage:
    """The last message of a topic."""

    def __init__(self, topic, message_type):
        import rospy
        self.message = None
        self.subscriber = rospy.Subscriber(topic, message_type, self.keep)

    def keep(self, message):
        self.message = message

    def wait_for(self, name, timeout=10):
        session.wait_for(lambda: self.message is not None and self.message.name == name, timeout,
                         'the mode %s, last %s' % (name, self.message))
        return self.message


class SilentDashboard:
    """A dashboard port that takes connections and lines but never answers."""

    def __init__(self, host):
        self.server = socket.socket()
        self.server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.server.bind((host, session.DASHBOARD_PORT))
        self.server.listen(8)
        self.connections = []
        threading.Thread(target=self.accept, daemon=True).start()

    def accept(self):
        while True:
            try:
                connection, _ = self.server.accept()
            except OSError:
                return
            self.connections.append(connection)

    def close(self):
        self.server.close()
        for connection in self.connections:
            connection.close()


class DashboardClientTest(RosTestCase):

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.robot = free_robot_address()
        cls.start('robot', ['rosrun', 'kestrel_robot_sim', 'kestrel_robot_sim', '--address', cls.robot,
                            '--start-mode', 'power_off'])
        session.Dashboard.when_up(cls.robot).close()
        cls.client = cls.start('client', ['rosrun', 'kestrel_rtde_driver', 'kestrel_dashboard_client',
                                          '_robot_ip:=' + cls.robot])
        # A second client, on a robot that never answers.
        cls.silent_robot = free_robot_address()
        cls.silent_dashboard = SilentDashboard(cls.silent_robot)
        cls.silent_client = cls.start('silent_client', [
            'rosrun', 'kestrel_rtde_driver', 'kestrel_dashboard_client', '__name:=' + SILENT_CLIENT[1:],
            '_robot_ip:=' + cls.silent_robot, '_timeout:=0.5', '_mode_poll_period:=5'])
        start_rospy(cls.env, 'dashboard_client_test')

    @classmethod
    def tearDownClass(cls):
        cls.silent_dashboard.close()
        super().tearDownClass()

    def test_power_brakes_and_programs_through_the_services_and_topics(self):
        from kestrel_rtde_msgs.msg import RobotMode, SafetyMode
        robot_mode = LatestMessage(CLIENT + '/robot_mode', RobotMode)
        safety_mode = LatestMessage(CLIENT + '/safety_mode', SafetyMode)
        self.assertEqual(robot_mode.wait_for('POWER_OFF').mode, RobotMode.POWER_OFF)
        self.assertEqual(safety_mode.wait_for('NORMAL').mode, SafetyMode.NORMAL)

        steps = [
            ('play', 'error: cannot play while powered off', False),
            ('brake_release', 'error: cannot release the brakes while powered off', False),
            ('power_on', 'ok powering on', True),
            ('power_on', 'ok already powered on', True),
            ('unlock_protective_stop', 'error: no protective stop to unlock', False),
            ('brake_release', 'ok brakes released', True),
            ('pause', 'error: cannot pause while stopped', False),
        ]
        for name, message, success in steps:
            with self.subTest(name):
                answer = service(name, 'Trigger')()
                self.assertEqual((answer.message, answer.success), (message, success))
        self.assertEqual(robot_mode.wait_for('RUNNING').mode, RobotMode.RUNNING)
        mode = service('get_robot_mode', 'GetRobotMode')()
        self.assertEqual((mode.success, mode.robot_mode.mode, mode.robot_mode.name, mode.answer),
                         (True, 7, 'RUNNING', 'ok 7 RUNNING'))
        safety = service('get_safety_mode', 'GetSafetyMode')()
        self.assertEqual((safety.success, safety.safety_mode.mode, safety.safety_mode.name), (True, 1, 'NORMAL'))

        load = service('load_program', 'Load')
        loaded = service('get_loaded_program', 'GetLoadedProgram')
        self.assertEqual((loaded().success, loaded().answer), (False, 'error: no program loaded'))
        for filename, answer, success in [('', 'refused: the file name is empty', False),
                                          ('cell 3.urp', 'ok loading program: cell 3.urp', True),
                                          ('a\nplay', 'refused: a request is one line, but this one holds a '
                                                      'line break', False)]:
            with self.subTest(filename=filename):
                got = load(filename)
                self.assertEqual((got.answer, got.success), (answer, success))
        self.assertEqual((loaded().success, loaded().program_name), (True, 'cell 3.urp'))
        state = service('get_program_state', 'GetProgramState')()
        self.assertEqual((state.success, state.state, state.program_name), (True, 'STOPPED', 'cell 3.urp'))

        raw = service('raw_request', 'RawRequest')
        for query, answer, success in [('program_running', 'ok false', True),
                                       ('stop\nplay', 'refused: a request is one line, but this one holds a '
                                                      'line break', False),
                                       ('no such command', 'unknown command: no such command', True)]:
            with self.subTest(query=query):
                got = raw(query)
                self.assertEqual((got.answer, got.success), (answer, success))

        self.assertEqual(service('power_off', 'Trigger')().message, 'ok powering off')
        self.assertEqual(robot_mode.wait_for('POWER_OFF').mode, RobotMode.POWER_OFF)
        self.assertTrue(self.client.running(), self.client.output())


    def test_each_call_ends_after_its_time_out_and_none_waits_for_another(self):
        calls = [('power_on', 'Trigger'), ('get_robot_mode', 'GetRobotMode'), ('raw_request', 'RawRequest'),
                 ('load_program', 'Load')]
        proxies = [(name, service(name, type_name, SILENT_CLIENT)) for name, type_name in calls]
        results = {}

        def call(name, proxy):
            started = time.monotonic()
            answer = proxy('x') if name in ('raw_request', 'load_program') else proxy()
            results[name] = (answer, time.monotonic() - started)

        threads = [threading.Thread(target=call, args=p) for p in proxies]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join(10)
        for name, _ in calls:
            with self.subTest(name):
                answer, took = results[name]
                self.assertFalse(answer.success)
                text = answer.message if name == 'power_on' else answer.answer
                self.assertIn('0.5 s', text, 'a message that names the time-out')
                self.assertLess(took, 2.0, 'one time-out of 0.5 s and the call overhead')
        self.assertTrue(self.silent_client.running(), self.silent_client.output())

    def test_a_bad_parameter_ends_the_node_naming_it(self):
        cases = [('_timeout:=0', 'Parameter /bad_client/timeout must lie within 0.001 and 60 s, not 0'),
                 ('_mode_poll_period:=nan', 'Parameter /bad_client/mode_poll_period must lie within'),
                 ('_dashboard_port:=70000', 'Parameter /bad_client/dashboard_port must lie within 1 and 65535'),
                 ('_robot_ip:=no.such.host.invalid', 'Parameter /bad_client/robot_ip: ')]
        for number, (param, message) in enumerate(cases):
            with self.subTest(param):
                self.clear_params('/bad_client')
                node = self.start('bad_client_%d' % number, ['rosrun', 'kestrel_rtde_driver',
                                                             'kestrel_dashboard_client', '__name:=bad_client', param])
                self.assertEqual(node.wait(30), 1, node.output())
                self.assertIn(message, node.output())


if __name__ == '__main__':
    unittest.main()
