"""Helpers for clients of controller managers: finding the managers on the ROS graph, listing their
controllers and picking controllers out of such a list by name, state, type or claimed resources."""

import rosgraph
import rospy
import rosservice

from controller_manager_msgs.srv import (ListControllers, ListControllerTypes, LoadController,
                                         ReloadControllerLibraries, SwitchController, UnloadController)

# The services of a controller manager, below its namespace, with their types.
_SERVICES = {'list_controllers': ListControllers._type,
             'list_controller_types': ListControllerTypes._type,
             'load_controller': LoadController._type,
             'unload_controller': UnloadController._type,
             'switch_controller': SwitchController._type,
             'reload_controller_libraries': ReloadControllerLibraries._type}


def _append_ns(namespace, name):
    """namespace/name, with exactly one slash between them."""
    return namespace.rstrip('/') + '/' + name


def _service_names():
    """The names of every service on the graph."""
    master = rosgraph.Master(rospy.get_name() if rospy.core.is_initialized() else '/controller_manager_msgs')
    _, _, services = master.getSystemState()
    return [name for name, _ in services]


def get_controller_managers(namespace='/', initial_guess=None):
    """The namespaces, in ascending order, of the controller managers below namespace, each the namespace of its
    services ('/arm/controller_manager', say).

    initial_guess names managers known from an earlier call: those still there are not checked again.
    """
    services = set(_service_names())
    prefix = _append_ns(namespace, '')
    suffix = '/list_controllers'
    # A manager whose services sit right in the root namespace is named '/'.
    candidates = set(name[:-len(suffix)] or '/' for name in services
                     if name.endswith(suffix) and name.startswith(prefix))
    known = set(initial_guess or [])
    managers = []
    for candidate in sorted(candidates):
        all_there = all(_append_ns(candidate, service) in services for service in _SERVICES)
        if all_there and (candidate in known or is_controller_manager(candidate)):
            managers.append(candidate)
    return managers


def is_controller_manager(namespace):
    """True if namespace holds every service of a controller manager, each of the right type."""
    for service, srv_type in _SERVICES.items():
        try:
            if rosservice.get_service_type(_append_ns(namespace, service)) != srv_type:
                return False
        except rosservice.ROSServiceIOException:
            return False
    return True


class ControllerManagerLister(object):
    """Calling it lists the controller managers below namespace (see get_controller_managers)."""

    def __init__(self, namespace='/'):
        self._namespace = namespace
        self._found = []

    def __call__(self):
        self._found = get_controller_managers(self._namespace, self._found)
        return self._found


class ControllerLister(object):
    """Calling it lists the controllers (controller_manager_msgs/ControllerState) of the controller manager in
    namespace; an empty list if the manager cannot be reached."""

    def __init__(self, namespace='/controller_manager'):
        self._proxy = rospy.ServiceProxy(_append_ns(namespace, 'list_controllers'), ListControllers)

    def __call__(self):
        try:
            return self._proxy().controller
        except (rospy.ServiceException, rospy.ROSException):
            return []


def get_rosparam_controller_names(namespace='/'):
    """The names of the controllers configured right below namespace: its parameters that hold a 'type', not
    those of namespaces nested deeper. namespace counts from the root ('', '/' and 'arm/' as '/' and '/arm'),
    not from the calling node's namespace."""
    try:
        params = rospy.get_param('/' + namespace.strip('/'))
    except KeyError:
        return []
    if not isinstance(params, dict):
        return []
    return sorted(name for name, value in params.items() if isinstance(value, dict) and 'type' in value)


def _matches(value, wanted, match_substring):
    return wanted in value if match_substring else value == wanted


def filter_by_name(ctrl_list, ctrl_name, match_substring=False):
    """The controllers of ctrl_list named ctrl_name (or whose name holds it)."""
    return [ctrl for ctrl in ctrl_list if _matches(ctrl.name, ctrl_name, match_substring)]


def filter_by_type(ctrl_list, ctrl_type, match_substring=False):
    """The controllers of ctrl_list of type ctrl_type (or whose type holds it)."""
    return [ctrl for ctrl in ctrl_list if _matches(ctrl.type, ctrl_type, match_substring)]


def filter_by_state(ctrl_list, ctrl_state, match_substring=False):
    """The controllers of ctrl_list in state ctrl_state ('running', 'stopped', ...; or whose state holds it)."""
    return [ctrl for ctrl in ctrl_list if _matches(ctrl.state, ctrl_state, match_substring)]


def filter_by_hardware_interface(ctrl_list, hardware_interface, match_substring=False):
    """The controllers of ctrl_list that use hardware_interface (or an interface whose name holds it)."""
    return [ctrl for ctrl in ctrl_list
            if any(_matches(claimed.hardware_interface, hardware_interface, match_substring)
                   for claimed in ctrl.claimed_resources)]


def filter_by_resources(ctrl_list, resources, hardware_interface=None, match_any=False):
    """The controllers of ctrl_list that claim every one of resources (any one of them, with match_any),
    counting only the claims through hardware_interface if it is given."""
    wanted = set(resources)
    found = []
    for ctrl in ctrl_list:
        claimed = set()
        for claim in ctrl.claimed_resources:
            if hardware_interface is None or claim.hardware_interface == hardware_interface:
                claimed.update(claim.resources)
        if (claimed & wanted) if match_any else wanted <= claimed:
            found.append(ctrl)
    return found
