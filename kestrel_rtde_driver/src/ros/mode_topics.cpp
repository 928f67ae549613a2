#include <kestrel_rtde_driver/ros/mode_topics.h>

#include <kestrel_rtde_msgs/RobotMode.h>
#include <kestrel_rtde_msgs/SafetyMode.h>

namespace kestrel_driver
{
ModeTopics::ModeTopics(ros::NodeHandle& nh, dashboard::DashboardClient& client,
                       const std::chrono::milliseconds period)
  : client_(client)
  , period_(period)
  , robot_mode_pub_(nh.advertise<kestrel_rtde_msgs::RobotMode>("robot_mode", 1, true))
  , safety_mode_pub_(nh.advertise<kestrel_rtde_msgs::SafetyMode>("safety_mode", 1, true))
  , thread_(&ModeTopics::run, this)
{
}

ModeTopics::~ModeTopics()
{
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void ModeTopics::refresh()
{
  {
    std::lock_guard<std::mutex> lock(mutex_);
    refresh_ = true;
  }
  wake_.notify_all();
}

void ModeTopics::run()
{
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_)
  {
    refresh_ = false;
    lock.unlock();
    if (!poll<kestrel_rtde_msgs::RobotMode>("robotmode", robot_mode_, robot_mode_pub_) ||
        !poll<kestrel_rtde_msgs::SafetyMode>("safetymode", safety_mode_, safety_mode_pub_))
    {
      // The dashboard is likely out of reach: neither mode is known any longer, and both say so at once.
      publish<kestrel_rtde_msgs::RobotMode>(unknown(), robot_mode_, robot_mode_pub_);
      publish<kestrel_rtde_msgs::SafetyMode>(unknown(), safety_mode_, safety_mode_pub_);
    }
    lock.lock();
    wake_.wait_for(lock, period_, [this] { return stopping_ || refresh_; });
  }
}

template <class M>
bool ModeTopics::poll(const char* command, std::optional<dashboard::ModeAnswer>& last, ros::Publisher& publisher)
{
  const auto mode = dashboard::parseMode(client_.request(command));
  if (mode)
  {
    publish<M>(*mode, last, publisher);
  }
  return mode.has_value();
}

template <class M>
void ModeTopics::publish(const dashboard::ModeAnswer& mode, std::optional<dashboard::ModeAnswer>& last,
                         ros::Publisher& publisher)
{
  if (last && last->number == mode.number && last->name == mode.name)
  {
    return;
  }
  M message;
  message.mode = mode.number;
  message.name = mode.name;
  publisher.publish(message);
  last = mode;
}

dashboard::ModeAnswer ModeTopics::unknown()
{
  return { kestrel_rtde_msgs::RobotMode::UNKNOWN, "UNKNOWN" };
}
}  // namespace kestrel_driver
