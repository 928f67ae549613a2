import unittest

from control_msgs.msg import (FollowJointTrajectoryAction, FollowJointTrajectoryFeedback, FollowJointTrajectoryGoal,
                              FollowJointTrajectoryResult, GripperCommand, GripperCommandAction,
                              GripperCommandFeedback, GripperCommandGoal, GripperCommandResult, JointControllerState,
                              JointJog, JointTolerance, JointTrajectoryAction, JointTrajectoryControllerState,
                              JointTrajectoryGoal, PidState, PointHeadAction, PointHeadFeedback, PointHeadGoal,
                              SingleJointPositionAction, SingleJointPositionFeedback, SingleJointPositionGoal)
from control_msgs.srv import QueryCalibrationState, QueryTrajectoryState


class Checksums(unittest.TestCase):
    """Existing clients, action clients and recorded bags check these sums; any change to a definition breaks
    them."""

    def test_sums(self):
        for cls, md5 in [(JointTolerance, 'f544fe9c16cf04547e135dd6063ff5be'),
                         (JointTrajectoryControllerState, '10817c60c2486ef6b33e97dcd87f4474'),
                         (FollowJointTrajectoryAction, 'bc4f9b743838566551c0390c65f1a248'),
                         (FollowJointTrajectoryGoal, '69636787b6ecbde4d61d711979bc7ecb'),
                         (FollowJointTrajectoryResult, '493383b18409bfb604b4e26c676401d2'),
                         (FollowJointTrajectoryFeedback, '10817c60c2486ef6b33e97dcd87f4474'),
                         (GripperCommand, '680acaff79486f017132a7f198d40f08'),
                         (GripperCommandAction, '950b2a6ebe831f5d4f4ceaba3d8be01e'),
                         (GripperCommandGoal, '86fd82f4ddc48a4cb6856cfa69217e43'),
                         (GripperCommandResult, 'e4cbff56d3562bcf113da5a5adeef91f'),
                         (GripperCommandFeedback, 'e4cbff56d3562bcf113da5a5adeef91f'),
                         (JointControllerState, '987ad85e4756f3aef7f1e5e7fe0595d1'),
                         (PidState, 'b138ec00e886c10e73f27e8712252ea6'),
                         (JointJog, '1685da700c8c2e1254afc92a5fb89c96'),
                         (JointTrajectoryAction, 'a04ba3ee8f6a2d0985a6aeaf23d9d7ad'),
                         (JointTrajectoryGoal, '2a0eff76c870e8595636c2a562ca298e'),
                         (PointHeadAction, '7252920f1243de1b741f14f214125371'),
                         (PointHeadGoal, '8b92b1cd5e06c8a94c917dc3209a4c1d'),
                         (PointHeadFeedback, 'cce80d27fd763682da8805a73316cab4'),
                         (SingleJointPositionAction, 'c4a786b7d53e5d0983decf967a5a779e'),
                         (SingleJointPositionGoal, 'fbaaa562a23a013fd5053e5f72cbb35c'),
                         (SingleJointPositionFeedback, '8cee65610a3d08e0a1bded82f146f1fd'),
                         (QueryCalibrationState, '28af3beedcb84986b8e470dc5470507d'),
                         (QueryTrajectoryState, 'ec93cdecbd8062d761aa52b7c90cd44b')]:
            self.assertEqual(cls._md5sum, md5, cls._type)

    def test_error_codes(self):
        r = FollowJointTrajectoryResult
        self.assertEqual([r.SUCCESSFUL, r.INVALID_GOAL, r.INVALID_JOINTS, r.OLD_HEADER_TIMESTAMP,
                          r.PATH_TOLERANCE_VIOLATED, r.GOAL_TOLERANCE_VIOLATED], [0, -1, -2, -3, -4, -5])
