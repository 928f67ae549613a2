import unittest

from controller_manager_msgs.msg import (ControllersStatistics, ControllerState, ControllerStatistics,
                                         HardwareInterfaceResources)
from controller_manager_msgs.srv import (ListControllers, ListControllerTypes, LoadController,
                                         ReloadControllerLibraries, SwitchController, UnloadController)


class Checksums(unittest.TestCase):
    """The stock tools and existing clients check these sums; any change to a definition breaks them."""

    def test_sums(self):
        for cls, md5 in [(HardwareInterfaceResources, 'f25b55cbf1d1f76e82e5ec9e83f76258'),
                         (ControllerState, 'aeb6b261d97793ab74099a3740245272'),
                         (ControllerStatistics, '697780c372c8d8597a1436d0e2ad3ba8'),
                         (ControllersStatistics, 'a154c347736773e3700d1719105df29d'),
                         (ListControllers, '1341feb2e63fa791f855565d0da950d8'),
                         (ListControllerTypes, 'c1d4cd11aefa9f97ba4aeb5b33987f4e'),
                         (LoadController, '647e5c54b8d6468952d8d31f1efe96c0'),
                         (UnloadController, '647e5c54b8d6468952d8d31f1efe96c0'),
                         (ReloadControllerLibraries, '40e8c411fd1797d2e2c486018f846040'),
                         (SwitchController, 'b29a7abc673b2c54c14b54e50f8d06a5')]:
            self.assertEqual(cls._md5sum, md5, cls._type)

    def test_strictness_values(self):
        self.assertEqual((SwitchController._request_class.BEST_EFFORT, SwitchController._request_class.STRICT),
                         (1, 2))
