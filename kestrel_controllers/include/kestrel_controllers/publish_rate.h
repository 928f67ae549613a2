#ifndef KESTREL_CONTROLLERS_PUBLISH_RATE_H
#define KESTREL_CONTROLLERS_PUBLISH_RATE_H

#include <ros/time.h>

namespace kestrel_controllers
{
/// Tells a control loop when the next message of a topic published at a fixed rate is due.
class PublishRate
{
public:
  /// At `hz` messages per second; zero publishes nothing. Real-time safe.
  explicit PublishRate(double hz = 0.0) : period_(hz > 0.0 ? 1.0 / hz : 0.0)
  {
  }

  /// Whether a message is due at `now`. Real-time safe.
  bool due(const ros::Time& now) const
  {
    return !period_.isZero() && now >= next_;
  }

  /// Records a message published at `now`; keeps the average rate unless the loop fell a whole period behind.
  /// Real-time safe.
  void published(const ros::Time& now)
  {
    next_ = next_ + period_ > now ? next_ + period_ : now + period_;
  }

  /// Makes the next message due at once. Real-time safe.
  void restart()
  {
    next_ = ros::Time();
  }

private:
  /// Time between two messages.
  ros::Duration period_;
  /// When the next message is due.
  ros::Time next_;
};
}  // namespace kestrel_controllers

#endif  // KESTREL_CONTROLLERS_PUBLISH_RATE_H
