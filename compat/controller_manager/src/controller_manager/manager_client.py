"""Client of a controller manager's services, shared by the spawner and controller_manager tools."""

import rospy
from controller_manager_msgs.srv import (ListControllers, ListControllerTypes, LoadController,
                                         ReloadControllerLibraries, SwitchController, UnloadController)

STRICT = SwitchController._request_class.STRICT
BEST_EFFORT = SwitchController._request_class.BEST_EFFORT

_SERVICES = [('load_controller', LoadController), ('unload_controller', UnloadController),
             ('switch_controller', SwitchController), ('list_controllers', ListControllers),
             ('list_controller_types', ListControllerTypes),
             ('reload_controller_libraries', ReloadControllerLibraries)]


class ManagerError(Exception):
    """The controller manager refused a request or cannot be reached."""


class ManagerClient(object):
    """The services of the controller manager whose node handle is in namespace (default: this node's)."""

    def __init__(self, namespace=''):
        base = namespace.rstrip('/') + '/controller_manager' if namespace else 'controller_manager'
        self._proxies = dict((name, rospy.ServiceProxy(base + '/' + name, srv)) for name, srv in _SERVICES)
        self.name = rospy.resolve_name(base)

    def wait(self, timeout=None):
        """Waits until every service is there, at most timeout seconds (None: without limit)."""
        try:
            for proxy in self._proxies.values():
                proxy.wait_for_service(timeout)
        except rospy.ROSException:
            raise ManagerError("the controller manager '%s' did not come up within %s s; check that its node "
                               "runs and has that namespace" % (self.name, timeout))

    def load(self, name):
        self._require(self._call('load_controller', name), "could not load controller '%s'" % name)

    def unload(self, name):
        self._require(self._call('unload_controller', name), "could not unload controller '%s'" % name)

    def switch(self, start=(), stop=(), strictness=STRICT):
        """Starts and stops the named controllers in one switch."""
        result = self._call('switch_controller', list(start), list(stop), strictness, False, 0.0)
        self._require(result, 'could not start %s and stop %s' % (list(start), list(stop)))

    def controllers(self):
        """The loaded controllers (controller_manager_msgs/ControllerState), in load order."""
        return self._call('list_controllers').controller

    def types(self):
        """Pairs of controller type and base class that the manager can load."""
        result = self._call('list_controller_types')
        return list(zip(result.types, result.base_classes))

    def reload_libraries(self, force_kill=False, restore=False):
        """Reloads the controller libraries; with force_kill, the loaded controllers are stopped and unloaded
        first, and with restore as well, loaded again afterwards and those that ran started again."""
        before = self.controllers() if restore else []
        self._require(self._call('reload_controller_libraries', force_kill),
                      'could not reload the controller libraries')
        for controller in before:
            self.load(controller.name)
        running = [controller.name for controller in before if controller.state == 'running']
        if running:
            self.switch(start=running, strictness=STRICT)

    def _call(self, service, *args):
        try:
            return self._proxies[service](*args)
        except (rospy.ServiceException, rospy.ROSException) as e:
            raise ManagerError("calling '%s' failed: %s" % (self._proxies[service].resolved_name, e))

    def _require(self, result, what):
        if not result.ok:
            raise ManagerError("%s; the controller manager '%s' logs why" % (what, self.name))
