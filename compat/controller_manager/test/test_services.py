#!/usr/bin/python3
"""The services, spawner and controller_manager tool against the test robot's controller manager in /arm."""

import os
import signal
import subprocess
import time
import unittest

import rospy
import rostest
from sensor_msgs.msg import JointState
from std_msgs.msg import Bool

from controller_manager.manager_client import BEST_EFFORT, STRICT, ManagerClient, ManagerError
from controller_manager_msgs.srv import (ListControllers, ListControllerTypes, LoadController,
                                         ReloadControllerLibraries, SwitchController, UnloadController)
from controller_manager_msgs.utils import (ControllerLister, ControllerManagerLister, get_controller_managers,
                                           get_rosparam_controller_names, is_controller_manager)

# The services of a controller manager, with their types.
ROOT_SERVICES = [('list_controllers', ListControllers), ('list_controller_types', ListControllerTypes),
                 ('load_controller', LoadController), ('unload_controller', UnloadController),
                 ('switch_controller', SwitchController),
                 ('reload_controller_libraries', ReloadControllerLibraries)]

JSC = 'joint_state_controller'
POSITION = 'position_controller'
J1 = 'j1_controller'
BROKEN = 'broken_controller'


def command(*args, **env):
    """Runs a command line to its end; its exit status and its output (stdout and stderr)."""
    done = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, universal_newlines=True,
                          env=dict(os.environ, **env), timeout=60)
    return done.returncode, done.stdout


class ManagerTestCase(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.client = ManagerClient('/arm')
        cls.client.wait(60)

    def tearDown(self):
        names = [controller.name for controller in self.client.controllers()]
        if names:
            self.client.switch(stop=names, strictness=BEST_EFFORT)
            for name in names:
                self.client.unload(name)

    def states(self):
        return dict((controller.name, controller.state) for controller in self.client.controllers())

    def interrupt(self, process, signum=signal.SIGINT):
        process.send_signal(signum)
        output = process.communicate(timeout=30)[0]
        self.assertEqual(process.returncode, 0, output)

    def assertStatesBecome(self, expected, timeout=30.0):
        deadline = time.time() + timeout
        while self.states() != expected and time.time() < deadline:
            time.sleep(0.1)
        self.assertEqual(self.states(), expected)


class Services(ManagerTestCase):
    def test_load_start_stop_unload(self):
        self.client.load(JSC)
        self.client.load(POSITION)
        self.assertEqual(self.states(), {JSC: 'initialized', POSITION: 'initialized'})
        claims = dict((c.name, [(r.hardware_interface, r.resources) for r in c.claimed_resources])
                      for c in self.client.controllers())
        # The joint state controller claims nothing, yet it names the interface it reads.
        self.assertEqual(claims, {JSC: [('hardware_interface::JointStateInterface', [])],
                                  POSITION: [('hardware_interface::PositionJointInterface', ['j1', 'j2'])]})

        self.client.switch(start=[JSC, POSITION], strictness=STRICT)
        self.assertEqual(self.states(), {JSC: 'running', POSITION: 'running'})
        joint_states = rospy.wait_for_message('/arm/joint_states', JointState, 10)
        self.assertEqual((joint_states.name, joint_states.position), (['j1', 'j2'], (0.5, -0.5)))
        self.assertRaises(ManagerError, self.client.unload, JSC)

        self.client.switch(stop=[POSITION], strictness=STRICT)
        self.assertEqual(self.states(), {JSC: 'running', POSITION: 'stopped'})
        self.client.unload(POSITION)
        self.assertEqual(self.states(), {JSC: 'running'})

    def test_conflicting_pair_is_refused(self):
        self.client.load(POSITION)
        self.client.load(J1)
        self.assertRaises(ManagerError, self.client.switch, start=[POSITION, J1])
        self.assertEqual(self.states(), {POSITION: 'initialized', J1: 'initialized'})
        self.client.switch(start=[POSITION])
        self.assertRaises(ManagerError, self.client.switch, start=[J1])
        self.client.switch(start=[J1], stop=[POSITION])
        self.assertEqual(self.states(), {POSITION: 'stopped', J1: 'running'})

    def test_rosservice_command_line(self):
        prefix = '/arm/controller_manager/'
        for service, request, answer in [
                ('load_controller', 'name: %s' % JSC, 'ok: True'),
                ('load_controller', 'name: %s' % JSC, 'ok: False'),
                ('switch_controller', '{start_controllers: [%s], stop_controllers: [], strictness: 2, '
                                      'start_asap: false, timeout: 0.0}' % JSC, 'ok: True'),
                ('list_controllers', None, 'state: "running"'),
                ('list_controllers', None, 'hardware_interface: "hardware_interface::JointStateInterface"'),
                ('list_controller_types', None, 'position_controllers/JointGroupPositionController'),
                ('list_controller_types', None, 'controller_interface::ControllerBase'),
                ('reload_controller_libraries', 'force_kill: false', 'ok: False'),
                ('reload_controller_libraries', 'force_kill: true', 'ok: True')]:
            args = ['rosservice', 'call', prefix + service] + ([request] if request else [])
            status, output = command(*args)
            self.assertEqual(status, 0, output)
            self.assertIn(answer, output, ' '.join(args))
        self.assertEqual(self.states(), {})


class Spawner(ManagerTestCase):
    def spawner(self, *args, **env):
        return subprocess.Popen(('rosrun', 'controller_manager', 'spawner') + args, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, universal_newlines=True, env=dict(os.environ, **env))

    def test_starts_and_on_interrupt_stops_and_unloads(self):
        # Started as a shell's background job is: with interrupts ignored.
        previous = signal.signal(signal.SIGINT, signal.SIG_IGN)
        try:
            process = self.spawner('--namespace', '/arm', JSC, POSITION)
        finally:
            signal.signal(signal.SIGINT, previous)
        self.assertStatesBecome({JSC: 'running', POSITION: 'running'})
        self.interrupt(process)
        self.assertEqual(self.states(), {})

    def test_stopped_in_its_own_namespace_until_terminated(self):
        process = self.spawner('--stopped', JSC, ROS_NAMESPACE='/arm')
        self.assertStatesBecome({JSC: 'initialized'})
        self.interrupt(process, signal.SIGTERM)
        self.assertEqual(self.states(), {})

    def test_waits_for_the_topic_to_report_true(self):
        ready = rospy.Publisher('/arm/ready', Bool, queue_size=1, latch=True)
        ready.publish(Bool(False))
        process = self.spawner('--namespace', '/arm', '--wait-for', '/arm/ready', JSC)
        time.sleep(3.0)
        self.assertEqual(self.states(), {})
        ready.publish(Bool(True))
        self.assertStatesBecome({JSC: 'running'})
        self.interrupt(process)

    def test_failures_end_it_with_a_message_and_nothing_left_loaded(self):
        for args, message in [((JSC, BROKEN), "could not load controller '%s'" % BROKEN),
                              ((POSITION, J1), "could not start ['%s', '%s']" % (POSITION, J1)),
                              (('--timeout', '1', JSC), "did not come up within 1.0 s")]:
            namespace = '/nowhere' if '--timeout' in args else '/arm'
            process = self.spawner('--namespace', namespace, *args)
            output = process.communicate(timeout=60)[0]
            self.assertEqual(process.returncode, 1, output)
            self.assertIn(message, output)
            self.assertEqual(self.states(), {}, args)


class Tool(ManagerTestCase):
    def tool(self, *args):
        return command('rosrun', 'controller_manager', 'controller_manager', '--namespace', '/arm', *args)

    def test_commands(self):
        for args, states in [(('spawn', JSC), {JSC: 'running'}),
                             (('stop', JSC), {JSC: 'stopped'}),
                             (('start', JSC), {JSC: 'running'}),
                             (('load', POSITION), {JSC: 'running', POSITION: 'initialized'}),
                             (('unload', POSITION), {JSC: 'running'}),
                             (('kill', JSC), {})]:
            status, output = self.tool(*args)
            self.assertEqual(status, 0, output)
            self.assertEqual(self.states(), states, args)

    def test_listings(self):
        self.client.load(JSC)
        for args, line in [(('list',), '%s - joint_state_controller/JointStateController ( initialized )' % JSC),
                           (('list-types',), 'position_controllers/JointGroupPositionController '
                                             '(controller_interface::ControllerBase)')]:
            status, output = self.tool(*args)
            self.assertEqual(status, 0, output)
            self.assertIn(line, output.splitlines())

    def test_an_empty_listing_says_so(self):
        status, output = self.tool('list')
        self.assertEqual(status, 0, output)
        self.assertEqual(output.splitlines(), ['No controllers are loaded in mechanism control'])

    def test_refusals_exit_with_a_message(self):
        self.client.load(JSC)
        for args, message in [(('load', BROKEN), "could not load controller '%s'" % BROKEN),
                              (('unload', 'nobody'), "could not unload controller 'nobody'"),
                              (('reload-libraries',), 'could not reload the controller libraries')]:
            status, output = self.tool(*args)
            self.assertEqual(status, 1, output)
            self.assertIn(message, output)
        status, output = self.tool('reload-libraries', '--force-kill')
        self.assertEqual(status, 0, output)
        self.assertEqual(self.states(), {})

    def test_reload_can_restore_the_controllers(self):
        self.client.load(JSC)
        self.client.load(POSITION)
        self.client.switch(start=[JSC])
        status, output = self.tool('reload-libraries', '--restore')
        self.assertEqual(status, 0, output)
        self.assertEqual(self.states(), {JSC: 'running', POSITION: 'initialized'})


class Unspawner(ManagerTestCase):
    def unspawner(self, *args):
        return subprocess.Popen(('rosrun', 'controller_manager', 'unspawner', '--namespace', '/arm') + args,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, universal_newlines=True)

    def test_stops_running_controllers_until_interrupted(self):
        self.client.load(JSC)
        self.client.load(POSITION)
        self.client.switch(start=[JSC])
        process = self.unspawner(JSC, POSITION)
        self.assertStatesBecome({JSC: 'stopped', POSITION: 'initialized'})
        self.interrupt(process)
        self.assertEqual(self.states(), {JSC: 'running', POSITION: 'initialized'},
                         'only what it stopped is started again')

    def test_an_unknown_name_ends_it_with_a_message_and_nothing_stopped(self):
        self.client.load(JSC)
        self.client.switch(start=[JSC])
        process = self.unspawner(JSC, 'nobody')
        output = process.communicate(timeout=60)[0]
        self.assertEqual(process.returncode, 1, output)
        self.assertIn("no controller ['nobody'] is loaded", output)
        self.assertEqual(self.states(), {JSC: 'running'})


class ControllerGroup(ManagerTestCase):
    def setUp(self):
        rospy.set_param('/arm/controller_groups', {'state': [JSC], 'whole_arm': [JSC, POSITION], 'first': [J1, JSC]})

    def group(self, *args):
        return command('rosrun', 'controller_manager', 'controller_group', '--namespace', '/arm', *args)

    def test_spawn_and_switch(self):
        for args, states in [(('spawn', 'whole_arm'), {JSC: 'running', POSITION: 'running', J1: 'initialized'}),
                             (('switch', 'first'), {JSC: 'running', POSITION: 'stopped', J1: 'running'}),
                             (('switch', 'state'), {JSC: 'running', POSITION: 'stopped', J1: 'stopped'}),
                             (('switch', 'state'), {JSC: 'running', POSITION: 'stopped', J1: 'stopped'})]:
            status, output = self.group(*args)
            self.assertEqual(status, 0, output)
            self.assertEqual(self.states(), states, args)

    def test_listing_and_refusals(self):
        status, output = self.group('list')
        self.assertEqual(status, 0, output)
        self.assertEqual(output.splitlines(), ['first: %s %s' % (J1, JSC), 'state: %s' % JSC,
                                               'whole_arm: %s %s' % (JSC, POSITION)])
        status, output = self.group('switch', 'nobody')
        self.assertEqual(status, 1, output)
        self.assertIn("there is no group 'nobody'", output)
        rospy.set_param('/arm/controller_groups', [JSC])
        status, output = self.group('list')
        self.assertEqual(status, 1, output)
        self.assertIn("parameter '/arm/controller_groups' is missing or not a dictionary", output)


class InterfaceModule(ManagerTestCase):
    def run_module(self, *calls):
        """Runs calls (Python expressions on cmi) in a node in /arm; the printed lines and results."""
        script = ('import rospy\n'
                  'rospy.init_node("interface_module", anonymous=True)\n'
                  'from controller_manager import controller_manager_interface as cmi\n' +
                  ''.join('print("->", %s)\n' % call for call in calls))
        status, output = command('/usr/bin/python3', '-c', script, ROS_NAMESPACE='/arm')
        self.assertEqual(status, 0, output)
        return output.splitlines()

    def test_functions_print_and_return_their_outcome(self):
        self.assertEqual(self.run_module('cmi.list_controllers()'),
                         ['No controllers are loaded in mechanism control', '-> None'])
        lines = self.run_module('cmi.load_controller("%s")' % JSC, 'cmi.load_controller("%s")' % BROKEN,
                                'cmi.start_controller("%s")' % JSC, 'cmi.list_controllers()',
                                'cmi.unload_controller("%s")' % JSC)
        self.assertEqual(lines[:2], ['Loaded %s' % JSC, '-> True'])
        self.assertTrue(lines[2].startswith('Error when loading %s' % BROKEN), lines)
        self.assertEqual(lines[3:7], ['-> False', "Started ['%s'] successfully" % JSC, '-> True',
                                      '%s - hardware_interface::JointStateInterface ( running )' % JSC])
        self.assertTrue(lines[8].startswith('Error when unloading %s' % JSC), lines)
        self.assertEqual(lines[9], '-> False')
        self.assertEqual(self.states(), {JSC: 'running'})

    def test_reload_can_restore_the_controllers(self):
        self.client.load(JSC)
        self.client.load(POSITION)
        self.client.switch(start=[JSC])
        self.assertEqual(self.run_module('cmi.reload_libraries(True, True)'),
                         ['Successfully reloaded libraries', '-> True'])
        self.assertEqual(self.states(), {JSC: 'running', POSITION: 'initialized'})
        self.assertEqual(self.run_module('cmi.reload_libraries(True)'), ['Successfully reloaded libraries', '-> True'])
        self.assertEqual(self.states(), {})


class GraphHelpers(ManagerTestCase):
    def test_managers_are_found_by_their_services(self):
        self.assertEqual(get_controller_managers(), ['/arm/controller_manager'])
        self.assertEqual(get_controller_managers('/arm'), ['/arm/controller_manager'])
        self.assertEqual(get_controller_managers('/elsewhere'), [])
        self.assertEqual(get_controller_managers('/', ['/arm/controller_manager']), ['/arm/controller_manager'])
        self.assertEqual(ControllerManagerLister()(), ['/arm/controller_manager'])
        self.assertTrue(is_controller_manager('/arm/controller_manager'))
        self.assertFalse(is_controller_manager('/arm'))

    def test_a_manager_in_the_root_namespace_is_named_slash(self):
        servers = [rospy.Service('/' + name, srv_type, lambda request: None) for name, srv_type in ROOT_SERVICES]
        try:
            self.assertEqual(get_controller_managers(), ['/', '/arm/controller_manager'])
            self.assertEqual(ControllerManagerLister()(), ['/', '/arm/controller_manager'])
            self.assertTrue(is_controller_manager('/'))
        finally:
            for server in servers:
                server.shutdown()
        self.assertEqual(get_controller_managers(), ['/arm/controller_manager'])

    def test_controllers_are_listed_from_the_manager_and_the_parameters(self):
        self.client.load(JSC)
        self.assertEqual([c.name for c in ControllerLister('/arm/controller_manager')()], [JSC])
        self.assertEqual(ControllerLister('/nowhere/controller_manager')(), [])
        arm = sorted([BROKEN, J1, JSC, POSITION])
        cases = [('/arm', arm), ('/arm/', arm), ('arm', arm), ('/arm/group', ['nested_controller']),
                 ('/', ['root_controller']), ('', ['root_controller']), ('/nowhere', []),
                 ('/arm/joint_state_controller/type', [])]
        for namespace, expected in cases:
            self.assertEqual(get_rosparam_controller_names(namespace), expected, namespace)
        self.assertEqual(get_rosparam_controller_names(), ['root_controller'])


def suite():
    loader = unittest.TestLoader()
    return unittest.TestSuite(loader.loadTestsFromTestCase(case) for case in (Services, Spawner, Tool, Unspawner,
                                                                              ControllerGroup, InterfaceModule,
                                                                              GraphHelpers))


if __name__ == '__main__':
    rospy.init_node('test_services')
    rostest.rosrun('controller_manager', 'services', __name__ + '.suite')
