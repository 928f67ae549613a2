#!/usr/bin/python3
"""A session of the node built with AddressSanitizer (scripts/sanitize leaks): LEAK_SECONDS (default 60) of work
with faults in between, then a ROS shutdown, after which LeakSanitizer reports what the process did not free.
Nothing may be reported."""
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import faults  # noqa: E402
from faults import NODE, report  # noqa: E402

SECONDS = float(os.environ.get('LEAK_SECONDS', '60'))


class LeakSessionTest(faults.BringupTestCase):

    def work(self, second):
        """One second of what a session does: outputs, the slider, a script, a motion, and now and then a fault."""
        import rospy
        from kestrel_rtde_msgs.srv import SetSpeedSlider
        from std_msgs.msg import String
        from ur_msgs.srv import SetIO
        rospy.ServiceProxy(NODE + '/set_io', SetIO)(1, second % 18, second % 2)
        rospy.ServiceProxy(NODE + '/set_speed_slider', SetSpeedSlider)(1.0 - (second % 10) / 20.0)
        self.scripts.publish(String(data='textmsg("second %d")' % second))
        if second % 20 == 5:
            self.dashboard('drop_rtde')
        elif second % 20 == 10:
            self.dashboard('garbage_rtde')
        elif second % 20 == 15:
            self.dashboard('drop_command')
            self.wait_until(lambda: not self.program_running(), 5, 'the program to stop')
            self.dashboard('play')
            self.wait_until(self.program_running, 10, 'the program to run again')
        else:
            self.publish_trajectory([0.05 * (second % 3)] + self.robot_joints()[1:], 0.5)

    def test_a_session_leaks_nothing(self):
        import rospy
        from std_msgs.msg import String
        self.scripts = rospy.Publisher(NODE + '/script_command', String, queue_size=10)
        began = time.monotonic()
        second = 0
        while time.monotonic() - began < SECONDS:
            self.work(second)
            second += 1
            time.sleep(max(0.0, began + second - time.monotonic()))
        with self.node_api() as node:
            node.shutdown('/fault_test', 'the leak session is over')
        self.wait_until(lambda: not self.launch.running(), 60, 'the bring-up to end')
        output = self.node_output()
        report('leak session', seconds=round(time.monotonic() - began), faults_injected=3 * (second // 20),
               leak_reports=output.count('ERROR: LeakSanitizer'))
        self.assertNoSanitizerReport(output)


if __name__ == '__main__':
    unittest.main()
