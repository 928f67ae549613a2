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
            threading.Thread(target=self.serve, args=(connection,), daemon=True).start()

    def serve(self, connection):
        """Handles one connection: here, never a word."""

    def close(self):
        self.server.close()
        for connection in self.connections:
            connection.close()


class ChattyDashboard(SilentDashboard):
    """A dashboard port that answers as the robot does, then sends one line too many a little later."""

    ANSWERS = {'stop': 'ok stopping', 'robotmode': 'ok 7 RUNNING', 'safetymode': 'ok 1 NORMAL'}

    def serve(self, connection):
        try:
            for line in connection.makefile('r'):
                line = line.rstrip('\n')
                connection.sendall((self.ANSWERS.get(line, 'unknown command: ' + line) + '\n').encode())
                time.sleep(0.05)
                connection.sendall(('ok stale:%s\n' % line).encode())
        except OSError:
            pass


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

    def test_many_concurrent_calls_each_end_within_their_time_out(self):
        calls = [('power_on', 'Trigger'), ('get_robot_mode', 'GetRobotMode'), ('raw_request', 'RawRequest'),
                 ('load_program', 'Load')] * 6
        for name, type_name in calls[:4]:
            service(name, type_name, SILENT_CLIENT)  # waits until advertised
        results = []

        def call(name, type_name):
            proxy = service(name, type_name, SILENT_CLIENT)
            started = time.monotonic()
            answer = proxy('x') if name in ('raw_request', 'load_program') else proxy()
            results.append((name, answer, time.monotonic() - started))

        threads = [threading.Thread(target=call, args=c) for c in calls]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join(10)
        self.assertEqual(len(results), len(calls))
        for name, answer, took in results:
            with self.subTest(name):
                self.assertFalse(answer.success)
                # 0.5 s of time-out and the call's overhead on a loaded machine; queued behind each other, the
                # calls would take several time-outs.
                self.assertLess(took, 1.5, answer)

    def test_raw_requests_the_robot_cannot_take_are_refused_unsent_and_logged_short(self):
        raw = service('raw_request', 'RawRequest')
        cases = [('x' * (10 << 20), 'refused: the request is 10485760 bytes long, more than the 4096 of a dashboard '
                                    'line'),
                 ('program_running\0stop', 'refused: the request holds the control character "\\x00" at byte 15'),
                 ('stop\x1b', 'refused: the request holds the control character "\\x1b" at byte 4')]
        for query, answer in cases:
            with self.subTest(query=query[:20]):
                got = raw(query)
                self.assertEqual((got.success, got.answer), (False, answer))
        output = self.client.output()
        self.assertIn('"program_running\\x00stop" -> refused', output)
        self.assertIn('..." (10485760 bytes) -> refused', output)
        self.assertLess(len(output), 1 << 20, 'no request is logged whole')
        record = session.Dashboard(self.robot)
        try:
            self.assertNotIn('xxxx', record('scripts'))
        finally:
            record.close()

    def test_an_answer_to_another_request_never_passes_for_the_answer(self):
        address = free_robot_address((self.robot, self.silent_robot))
        chatty = ChattyDashboard(address)
        self.addCleanup(chatty.close)
        node = '/chatty_dashboard_client'
        self.start('chatty_client', ['rosrun', 'kestrel_rtde_driver', 'kestrel_dashboard_client',
                                     '__name:=' + node[1:], '_robot_ip:=' + address, '_mode_poll_period:=0.03'])
        stop = service('stop', 'Trigger', node)
        answers = [stop() for _ in range(30)]
        for answer in answers:
            if answer.success:
                self.assertEqual(answer.message, 'ok stopping')
            else:
                self.assertIn('unexpected answer from the robot to "stop"', answer.message)
        self.assertTrue(any(a.success for a in answers))

    def test_modes_say_unknown_while_the_dashboard_is_gone_and_come_back_with_it(self):
        from kestrel_rtde_msgs.msg import RobotMode, SafetyMode
        address = free_robot_address((self.robot, self.silent_robot))
        robot_argv = ['rosrun', 'kestrel_robot_sim', 'kestrel_robot_sim', '--address', address]
        robot = self.start('vanishing_robot', robot_argv)
        session.Dashboard.when_up(address).close()
        node = '/vanishing_dashboard_client'
        self.start('vanishing_client', ['rosrun', 'kestrel_rtde_driver', 'kestrel_dashboard_client',
                                        '__name:=' + node[1:], '_robot_ip:=' + address, '_timeout:=0.5'])
        robot_mode = LatestMessage(node + '/robot_mode', RobotMode)
        safety_mode = LatestMessage(node + '/safety_mode', SafetyMode)
        robot_mode.wait_for('RUNNING')
        safety_mode.wait_for('NORMAL')

        robot.stop()
        gone = time.monotonic()
        robot_mode.wait_for('UNKNOWN', 5)
        safety_mode.wait_for('UNKNOWN', 5)
        # Twice the time-out, and the margin of a loaded machine.
        self.assertLess(time.monotonic() - gone, 2 * 0.5 + 0.5)
        late = LatestMessage(node + '/robot_mode', RobotMode)
        self.assertEqual(late.wait_for('UNKNOWN').mode, RobotMode.UNKNOWN)
        self.assertEqual(safety_mode.message.mode, SafetyMode.UNKNOWN)

        self.start('vanishing_robot_again', robot_argv)
        robot_mode.wait_for('RUNNING', 30)
        safety_mode.wait_for('NORMAL', 30)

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
