import unittest

from controller_manager_msgs.msg import ControllerState, HardwareInterfaceResources
from controller_manager_msgs.utils import (filter_by_hardware_interface, filter_by_name, filter_by_resources,
                                           filter_by_state, filter_by_type)

POSITION = 'hardware_interface::PositionJointInterface'
VELOCITY = 'hardware_interface::VelocityJointInterface'
STATE = 'hardware_interface::JointStateInterface'


def controller(name, ctrl_type, state, claims):
    return ControllerState(name=name, type=ctrl_type, state=state,
                           claimed_resources=[HardwareInterfaceResources(iface, list(resources))
                                              for iface, resources in claims])


CONTROLLERS = [
    controller('joint_state_controller', 'joint_state_controller/JointStateController', 'running', [(STATE, [])]),
    controller('arm_controller', 'position_controllers/JointGroupPositionController', 'running',
               [(POSITION, ['shoulder', 'elbow'])]),
    controller('elbow_velocity', 'velocity_controllers/JointVelocityController', 'stopped', [(VELOCITY, ['elbow'])]),
    controller('mixed', 'kestrel/Mixed', 'initialized', [(POSITION, ['wrist']), (VELOCITY, ['shoulder'])]),
]


def names(ctrl_list):
    return [ctrl.name for ctrl in ctrl_list]


class Filters(unittest.TestCase):
    def test_by_name_type_state_and_interface(self):
        cases = [
            (filter_by_name, 'arm_controller', False, ['arm_controller']),
            (filter_by_name, 'controller', False, []),
            (filter_by_name, 'controller', True, ['joint_state_controller', 'arm_controller']),
            (filter_by_type, 'velocity_controllers/JointVelocityController', False, ['elbow_velocity']),
            (filter_by_type, '_controllers/', True, ['arm_controller', 'elbow_velocity']),
            (filter_by_state, 'running', False, ['joint_state_controller', 'arm_controller']),
            (filter_by_state, 'aborted', False, []),
            (filter_by_state, 'init', True, ['mixed']),
            (filter_by_hardware_interface, VELOCITY, False, ['elbow_velocity', 'mixed']),
            (filter_by_hardware_interface, 'JointInterface', False, []),
            (filter_by_hardware_interface, 'JointInterface', True, ['arm_controller', 'elbow_velocity', 'mixed']),
        ]
        for function, wanted, substring, expected in cases:
            self.assertEqual(names(function(CONTROLLERS, wanted, substring)), expected,
                             '%s(%r, %s)' % (function.__name__, wanted, substring))

    def test_by_resources(self):
        cases = [
            (['elbow'], None, False, ['arm_controller', 'elbow_velocity']),
            (['elbow', 'shoulder'], None, False, ['arm_controller']),
            (['elbow', 'shoulder'], None, True, ['arm_controller', 'elbow_velocity', 'mixed']),
            (['wrist', 'shoulder'], None, False, ['mixed']),
            (['wrist', 'shoulder'], POSITION, False, []),
            (['wrist', 'shoulder'], POSITION, True, ['arm_controller', 'mixed']),
            (['shoulder'], VELOCITY, False, ['mixed']),
            (['base'], None, True, []),
        ]
        for resources, iface, match_any, expected in cases:
            self.assertEqual(names(filter_by_resources(CONTROLLERS, resources, iface, match_any)), expected,
                             '%s through %s, match_any=%s' % (resources, iface, match_any))

    def test_an_empty_list_gives_an_empty_list(self):
        for function in (filter_by_name, filter_by_type, filter_by_state, filter_by_hardware_interface):
            self.assertEqual(function([], 'x'), [])
        self.assertEqual(filter_by_resources([], ['elbow']), [])
