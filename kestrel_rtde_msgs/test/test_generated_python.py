import struct
import unittest
from io import BytesIO

from kestrel_rtde_msgs.srv import SetSpeedSlider, SetSpeedSliderRequest, SetSpeedSliderResponse


class GeneratedPythonTypes(unittest.TestCase):
    def test_identity(self):
        self.assertEqual(SetSpeedSlider._type, 'kestrel_rtde_msgs/SetSpeedSlider')
        self.assertEqual(SetSpeedSlider._md5sum, '6dffcb6acc6bec80315e1c470ea1bca9')
        self.assertEqual(SetSpeedSliderRequest._type, 'kestrel_rtde_msgs/SetSpeedSliderRequest')

    def test_round_trip(self):
        buf = BytesIO()
        SetSpeedSliderRequest(data=0.5).serialize(buf)
        self.assertEqual(buf.getvalue(), struct.pack('<d', 0.5))
        self.assertEqual(SetSpeedSliderRequest().deserialize(buf.getvalue()).data, 0.5)
        self.assertFalse(SetSpeedSliderResponse().success)
