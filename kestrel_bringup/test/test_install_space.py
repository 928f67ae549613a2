#!/usr/bin/python3
"""The install space of the workspace on its own: installed as catkin_make install does, the simulated bring-up
runs from it and moves the arm, and a user's package builds a node that embeds the hardware interface against it.

Runs in the build folder (make run_tests does so); installs into the workspace's configured install prefix."""
import os
import re
import shutil
import subprocess
import tempfile
import unittest

from kestrel_rtde_driver import session
from kestrel_rtde_driver.ros_test_case import RosTestCase, free_robot_address, joints_of
from kestrel_rtde_driver.session import JOINTS, NODE

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
BUILD = os.getcwd()
TARGET = [0.3, -1.2, 1.4, -1.6, -1.4, 0.5]
SANITIZER_OPTIONS = ('ASAN_OPTIONS', 'UBSAN_OPTIONS', 'LSAN_OPTIONS', 'TSAN_OPTIONS')


def cache_entry(name):
    """The value of the entry name in the build's CMake cache, empty when it has none."""
    with open(os.path.join(BUILD, 'CMakeCache.txt')) as cache:
        found = re.search(r'^%s:[A-Z]+=(.*)$' % re.escape(name), cache.read(), re.M)
    return found.group(1) if found else ''


def install_prefix():
    return cache_entry('CMAKE_INSTALL_PREFIX')


def build_flags():
    """The compiler and linker flags that the workspace was built with, for a package built against it: a node
    built without the sanitizer flags of a sanitized build cannot load its instrumented libraries."""
    return ['-D%s=%s' % (name, cache_entry(name))
            for name in ('CMAKE_CXX_FLAGS', 'CMAKE_EXE_LINKER_FLAGS', 'CMAKE_SHARED_LINKER_FLAGS')]


def install_environment(prefix, home):
    """The environment of a fresh shell that sourced only the install space, on top of the system. (Its setup.bash
    would also source the workspaces that were set up when the build was configured, the devel space among them
    when it was configured from a shell that had sourced it.)"""
    clean = {'PATH': '/usr/bin:/bin', 'HOME': home, 'LANG': 'C.UTF-8'}
    dump = subprocess.run(['bash', '-c', 'source "$0" && env -0', os.path.join(prefix, 'local_setup.bash')], env=clean,
                          check=True, stdout=subprocess.PIPE).stdout
    return dict(entry.split('=', 1) for entry in dump.decode().split('\0') if '=' in entry)


class InstallSpaceTest(RosTestCase):

    @classmethod
    def setUpClass(cls):
        cls.prefix = install_prefix()
        # The install rules mark an install space inside the source space as well, but only at their end: tests
        # that run meanwhile must not see every package twice.
        os.makedirs(cls.prefix, exist_ok=True)
        open(os.path.join(cls.prefix, 'CATKIN_IGNORE'), 'w').close()
        # What catkin_make install does after its build; the build is done by the time tests run.
        done = subprocess.run(['make', 'install/fast'], cwd=BUILD, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              universal_newlines=True, timeout=300)
        if done.returncode != 0:
            raise AssertionError('make install failed:\n' + done.stdout[-3000:])
        super().setUpClass()
        # The master of the test class, reached from an environment that knows nothing but the install space;
        # in a sanitized build also the sanitizers' options, so that their reports go where the run looks for them.
        session = {name: cls.env[name] for name in ('ROS_MASTER_URI', 'ROS_IP', 'ROS_HOME', 'PYTHONUNBUFFERED')}
        session.update({name: os.environ[name] for name in SANITIZER_OPTIONS if name in os.environ})
        cls.home = tempfile.mkdtemp(prefix='kestrel_install_home_')
        cls.env = dict(install_environment(cls.prefix, cls.home), **session)

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        shutil.rmtree(cls.home, ignore_errors=True)

    def assertOutsideTheWorkspace(self, paths, what):
        for path in paths.split(':'):
            if path:
                self.assertTrue(path.startswith(self.prefix) or not path.startswith(SOURCE), '%s: %s' % (what, path))

    def test_the_environment_knows_the_packages_from_the_install_space_only(self):
        for package in ('kestrel_bringup', 'kestrel_rtde_driver', 'kestrel_robot_sim', 'kestrel_controllers',
                        'kestrel_rtde_msgs', 'kestrel_description'):
            with self.subTest(package):
                self.assertEqual(self.run_tool('rospack', 'find', package).strip(),
                                 os.path.join(self.prefix, 'share', package))
        for variable in ('ROS_PACKAGE_PATH', 'LD_LIBRARY_PATH', 'PYTHONPATH', 'CMAKE_PREFIX_PATH', 'PATH'):
            self.assertOutsideTheWorkspace(self.env.get(variable, ''), variable)

    def test_everything_a_user_runs_is_installed(self):
        files = ['share/kestrel_rtde_driver/launch/kestrel_bringup.launch',
                 'share/kestrel_rtde_driver/config/kestrel_controllers.yaml',
                 'share/kestrel_description/config/nominal_kinematics.yaml',
                 'lib/python3/dist-packages/kestrel_description/urdf.py',
                 'lib/python3/dist-packages/kestrel_rtde_driver/calibration.py',
                 'share/kestrel_rtde_driver/resources/ros_control.script',
                 'share/kestrel_rtde_driver/rviz/kestrel_arm.rviz',
                 'share/kestrel_bringup/launch/sim_bringup.launch',
                 'share/kestrel_bringup/launch/sim_cell.launch',
                 'share/kestrel_bringup/config/sim_cell.yaml',
                 'share/kestrel_bringup/rviz/kestrel_cell.rviz',
                 'lib/python3/dist-packages/kestrel_rtde_driver/session.py',
                 'share/kestrel_controllers/controller_plugins.xml',
                 'lib/libkestrel_hardware_interface.so',
                 'lib/libkestrel_rtde_driver.so',
                 'lib/libkestrel_controllers.so']
        programs = ['share/kestrel_description/scripts/kestrel_urdf',
                    'share/kestrel_description/scripts/cell_urdf',
                    'lib/kestrel_rtde_driver/read_calibration',
                    'lib/kestrel_rtde_driver/kestrel_hardware_interface',
                    'lib/kestrel_rtde_driver/kestrel_dashboard_client',
                    'lib/kestrel_robot_sim/kestrel_robot_sim',
                    'lib/kestrel_bringup/demo_session']
        for path in files + programs:
            with self.subTest(path):
                self.assertTrue(os.path.isfile(os.path.join(self.prefix, path)), path)
                if path in programs:
                    self.assertTrue(os.access(os.path.join(self.prefix, path), os.X_OK), path)

    def test_the_simulated_bring_up_runs_from_the_install_space_and_the_arm_moves(self):
        robot = free_robot_address()
        launch = self.start('sim_bringup', ['roslaunch', 'kestrel_bringup', 'sim_bringup.launch',
                                            'robot_ip:=' + robot])
        dashboard = session.Dashboard.when_up(robot)
        try:
            session.wait_for(lambda: self.echo(NODE + '/robot_program_running')['data'], 60,
                             'the robot program to run:\n' + launch.output())
            session.wait_for(lambda: 'scaled_pos_joint_traj_controller' in
                             self.run_tool('rostopic', 'list'), 60, 'the trajectory controller')
            self.send_trajectory('', JOINTS, TARGET, 1)
            session.wait_for(
                lambda: all(abs(q - t) < 1e-3 for q, t in zip(joints_of(dashboard('joints')), TARGET)), 30,
                'the arm to reach the target')
        finally:
            dashboard.close()

    def test_a_users_node_that_embeds_the_hardware_interface_builds_and_runs_against_the_install_space(self):
        work = tempfile.mkdtemp(prefix='kestrel_embedding_')
        self.addCleanup(shutil.rmtree, work, ignore_errors=True)
        source = os.path.join(work, 'src')
        shutil.copytree(os.path.join(HERE, 'embedding_package'), os.path.join(source, 'kestrel_embedding_check'))
        done = subprocess.run(['catkin_make', '--source', source, '--build', os.path.join(work, 'build'),
                               '-DCATKIN_DEVEL_PREFIX=' + os.path.join(work, 'devel'),
                               '-DPYTHON_EXECUTABLE=/usr/bin/python3', '-j4'] + build_flags(),
                              env=self.env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              universal_newlines=True, timeout=600)
        self.assertEqual(done.returncode, 0, done.stdout[-4000:])
        node = os.path.join(work, 'devel', 'lib', 'kestrel_embedding_check', 'arm_cell_node')
        linked = subprocess.run(['ldd', node], env=self.env, stdout=subprocess.PIPE, universal_newlines=True).stdout
        self.assertIn(os.path.join(self.prefix, 'lib', 'libkestrel_hardware_interface.so'), linked)
        # Without its parameters the embedded hardware interface refuses to start, as the driver's own node does.
        ran = subprocess.run([node], env=self.env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                             universal_newlines=True, timeout=60)
        self.assertEqual(ran.returncode, 1, ran.stdout)
        self.assertIn('Required parameter /arm_cell_node/script_file not given.', ran.stdout)
        self.assertIn('arm_cell_node: the arm did not start.', ran.stdout)


if __name__ == '__main__':
    unittest.main()
