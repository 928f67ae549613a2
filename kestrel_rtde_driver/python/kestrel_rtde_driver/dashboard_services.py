"""The dashboard client's services through rospy, for the demo session and the end-to-end tests."""

DASHBOARD_CLIENT = '/kestrel_dashboard_client'
TRIGGERS = ('play', 'pause', 'stop', 'power_on', 'power_off', 'brake_release', 'unlock_protective_stop')


class DashboardServices:
    """Proxies for the services of the dashboard client."""

    def __init__(self, node=DASHBOARD_CLIENT, timeout=60):
        import rospy
        from kestrel_rtde_msgs.srv import GetProgramState, GetRobotMode, GetSafetyMode, RawRequest
        from std_srvs.srv import Trigger

        def proxy(name, kind):
            rospy.wait_for_service(node + '/' + name, timeout=timeout)
            return rospy.ServiceProxy(node + '/' + name, kind)
        self.triggers = {name: proxy(name, Trigger) for name in TRIGGERS}
        self.raw_request = proxy('raw_request', RawRequest)
        self.get_robot_mode = proxy('get_robot_mode', GetRobotMode)
        self.get_safety_mode = proxy('get_safety_mode', GetSafetyMode)
        self.get_program_state = proxy('get_program_state', GetProgramState)

    def trigger(self, name):
        """Calls a Trigger service; its success and message."""
        answer = self.triggers[name]()
        return answer.success, answer.message

    def raw(self, query):
        answer = self.raw_request(query=query)
        return answer.success, answer.answer

    def robot_mode(self):
        return self.get_robot_mode().robot_mode.name

    def safety_mode(self):
        return self.get_safety_mode().safety_mode.name

    def program_state(self):
        return self.get_program_state().state
