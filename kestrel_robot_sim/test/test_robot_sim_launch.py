#!/usr/bin/env python3
"""Checks that the simulator started by the launch file took the launch arguments."""
import socket
import sys
import time
import unittest

import rostest


class LaunchCheck(unittest.TestCase):
    def dashboard(self):
        address, port = sys.argv[1], int(sys.argv[2])
        deadline = time.monotonic() + 20
        while True:
            try:
                return socket.create_connection((address, port), timeout=5).makefile("rw")
            except OSError:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.1)

    def test_arguments_reach_the_simulator(self):
        dashboard = self.dashboard()
        answers = {}
        for command in ("joints", "timing", "robotmode"):
            dashboard.write(command + "\n")
            dashboard.flush()
            answers[command] = dashboard.readline().strip()
        self.assertEqual("ok 0,0.5,0,0,0,0", answers["joints"])
        self.assertTrue(answers["timing"].startswith("ok rate=250 "), answers["timing"])
        self.assertEqual("ok 3 POWER_OFF", answers["robotmode"])


if __name__ == "__main__":
    rostest.rosrun("kestrel_robot_sim", "robot_sim_launch", LaunchCheck, sys.argv)
