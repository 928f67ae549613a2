import unittest

from control_msgs.msg import (FollowJointTrajectoryAction, FollowJointTrajectoryFeedback, FollowJointTrajectoryGoal,
                              FollowJointTrajectoryResult, JointTolerance, JointTrajectoryControllerState)


class Checksums(unittest.TestCase):
    """Existing action clients check these sums; any change to a definition breaks them."""

    def test_sums(self):
        for cls, md5 in [(JointTolerance, 'f544fe9c16cf04547e135dd6063ff5be'),
                         (JointTrajectoryControllerState, '10817c60c2486ef6b33e97dcd87f4474'),
                         (FollowJointTrajectoryAction, 'bc4f9b743838566551c0390c65f1a248'),
                         (FollowJointTrajectoryGoal, '69636787b6ecbde4d61d711979bc7ecb'),
                         (FollowJointTrajectoryResult, '493383b18409bfb604b4e26c676401d2'),
                         (FollowJointTrajectoryFeedback, '10817c60c2486ef6b33e97dcd87f4474')]:
            self.assertEqual(cls._md5sum, md5, cls._type)

    def test_error_codes(self):
        r = FollowJointTrajectoryResult
        self.assertEqual([r.SUCCESSFUL, r.INVALID_GOAL, r.INVALID_JOINTS, r.OLD_HEADER_TIMESTAMP,
                          r.PATH_TOLERANCE_VIOLATED, r.GOAL_TOLERANCE_VIOLATED], [0, -1, -2, -3, -4, -5])
