import unittest

from ur_msgs.msg import IOStates, ToolDataMsg
from ur_msgs.srv import SetIO


class Checksums(unittest.TestCase):
    """Existing clients check these sums; any change to a definition breaks them."""

    def test_sums(self):
        for cls, md5 in [(SetIO, 'e1b580ccf43a938f2efbbb98bbe3e277'),
                         (IOStates, '0a5c7b73e3189e9a2caf8583d1bae2e2'),
                         (ToolDataMsg, '404fc266f37d89f75b372d12fa94a122')]:
            self.assertEqual(cls._md5sum, md5, cls._type)

    def test_constants(self):
        self.assertEqual((SetIO._request_class.FUN_SET_DIGITAL_OUT, SetIO._request_class.FUN_SET_TOOL_VOLTAGE), (1, 4))
        self.assertEqual(ToolDataMsg.TOOL_RUNNING_MODE, 253)
