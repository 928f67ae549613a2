#!/usr/bin/python3
"""Every package of the repository passes catkin_lint's checks, warnings included."""
import os
import subprocess
import unittest

REPOSITORY = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


class CatkinLintTest(unittest.TestCase):

    def test_no_package_has_a_problem(self):
        done = subprocess.run(['catkin_lint', '-W1', '--strict', REPOSITORY], stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, universal_newlines=True, timeout=120)
        self.assertEqual(done.returncode, 0, done.stdout)
        self.assertIn('found 0 problems', done.stdout)


if __name__ == '__main__':
    unittest.main()
