import unittest

from industrial_msgs.msg import RobotMode, RobotStatus, TriState


class Checksums(unittest.TestCase):
    """ROS-Industrial clients check these sums; any change to a definition breaks them."""

    def test_sums(self):
        for cls, md5 in [(RobotStatus, 'b733cb45a38101840b75c4c0d6093d19'),
                         (RobotMode, '24ac279e988b6b3db836e437e6ed1ba0'),
                         (TriState, 'deb03829f3c2d0f1b647fa38d7087952')]:
            self.assertEqual(cls._md5sum, md5, cls._type)

    def test_constants(self):
        self.assertEqual((RobotMode.UNKNOWN, RobotMode.MANUAL, RobotMode.AUTO), (-1, 1, 2))
        self.assertEqual((TriState.UNKNOWN, TriState.TRUE, TriState.CLOSED, TriState.FALSE, TriState.OPEN),
                         (-1, 1, 1, 0, 0))
