#ifndef CONTROLLER_MANAGER_TEST_EVENT_LOG_H
#define CONTROLLER_MANAGER_TEST_EVENT_LOG_H

#include <map>
#include <string>
#include <vector>

#include <hardware_interface/hardware_interface.h>

namespace controller_manager_test
{
/// An interface of the test robot on which recording controllers claim resources and note what happens to them.
class EventLog : public hardware_interface::HardwareInterface
{
public:
  /// "<controller> starting", "... stopping", "... aborting" and the robot's "doSwitch", in order.
  std::vector<std::string> events;
  /// Updates per controller; entries are made at set-up so that updates do not allocate.
  std::map<std::string, int> updates;
  /// Calls of waiting() per controller, made as updates are.
  std::map<std::string, int> waits;
};

}  // namespace controller_manager_test

#endif  // CONTROLLER_MANAGER_TEST_EVENT_LOG_H
