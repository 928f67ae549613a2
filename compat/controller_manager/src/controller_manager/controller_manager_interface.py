"""The controller manager's services as functions that print their outcome, for scripts and the Python shell.

Each addresses the controller manager in this node's namespace, waiting for it as long as it takes; each that
changes something returns whether it was done.
"""

from controller_manager.manager_client import STRICT, ManagerClient, ManagerError


def _client():
    client = ManagerClient()
    client.wait()
    return client


def _attempt(action, success, failure):
    """Runs action(client); prints success or failure (and why), and returns whether it worked."""
    try:
        action(_client())
    except ManagerError as e:
        print('%s: %s' % (failure, e))
        return False
    print(success)
    return True


def list_controller_types():
    for controller_type, _ in _client().types():
        print(controller_type)


def list_controllers():
    controllers = _client().controllers()
    if not controllers:
        print('No controllers are loaded in mechanism control')
    for controller in controllers:
        interfaces = sorted(set(claimed.hardware_interface for claimed in controller.claimed_resources))
        print('%s - %s ( %s )' % (controller.name, '+'.join(interfaces), controller.state))


def load_controller(name):
    return _attempt(lambda client: client.load(name), 'Loaded %s' % name, 'Error when loading %s' % name)


def unload_controller(name):
    return _attempt(lambda client: client.unload(name), 'Unloaded %s successfully' % name,
                    'Error when unloading %s' % name)


def start_stop_controllers(names, st):
    """Starts (st true) or stops names in one strict switch."""
    names = list(names)
    if st:
        return _attempt(lambda client: client.switch(start=names, strictness=STRICT),
                        'Started %s successfully' % names, 'Error when starting %s' % names)
    return _attempt(lambda client: client.switch(stop=names, strictness=STRICT), 'Stopped %s successfully' % names,
                    'Error when stopping %s' % names)


def start_controller(name):
    return start_stop_controllers([name], True)


def start_controllers(names):
    return start_stop_controllers(names, True)


def stop_controller(name):
    return start_stop_controllers([name], False)


def stop_controllers(names):
    return start_stop_controllers(names, False)


def reload_libraries(force_kill=False, restore=False):
    """Reloads the controller libraries; with force_kill, the loaded controllers are stopped and unloaded first,
    and with restore as well, loaded again afterwards, those that ran started again."""
    return _attempt(lambda client: client.reload_libraries(force_kill, restore), 'Successfully reloaded libraries',
                    'Error when reloading libraries')
