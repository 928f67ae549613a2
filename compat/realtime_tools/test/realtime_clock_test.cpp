/*
 * Checks that loop times far from ROS time are mapped onto it, first by the offset the first call
 * measures, then by the pairing thread's.
 */
#include <chrono>
#include <thread>

#include <gtest/gtest.h>
#include <ros/time.h>

#include <realtime_tools/realtime_clock.h>

using realtime_tools::RealtimeClock;

namespace
{
/// The loop's own clock: the steady clock, far away from the ROS time.
ros::Time loopTime()
{
  return ros::Time().fromSec(std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

TEST(RealtimeClock, GivesTheRosTimeThatGoesWithTheLoopsTime)
{
  // Without a node handle, ros::Time::now() throws until this has run.
  ros::Time::init();
  RealtimeClock clock;
  const ros::Time first = clock.getSystemTime(loopTime());
  EXPECT_NEAR(ros::Time::now().toSec(), first.toSec(), 0.01) << "the first call asks ROS";

  // At least 300 ms of samples, so the pairing thread, due every 100 ms, gets to replace the first
  // call's offset.
  for (int i = 0; i < 30; ++i)
  {
    clock.getSystemTime(loopTime());
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const ros::Time later = clock.getSystemTime(loopTime());
  EXPECT_NEAR(ros::Time::now().toSec(), later.toSec(), 0.01) << "pairing keeps the offset";

  const ros::Time loop = loopTime();
  EXPECT_NEAR(0.5, (clock.getSystemTime(loop + ros::Duration(0.5)) - clock.getSystemTime(loop)).toSec(), 1e-6)
      << "loop time differences carry over unchanged";
}

}  // namespace
