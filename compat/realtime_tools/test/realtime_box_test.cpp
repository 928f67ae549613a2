/*
 * Tests that RealtimeBox hands out independent copies of its latest value, and whole ones while
 * another thread keeps replacing it.
 */
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include <realtime_tools/realtime_box.h>

using realtime_tools::RealtimeBox;

namespace
{
TEST(RealtimeBox, HandsOutCopiesOfTheLatestValue)
{
  RealtimeBox<std::string> box("first");
  std::string value;
  box.get(value);
  EXPECT_EQ("first", value);
  box.set("second");
  EXPECT_EQ("first", value) << "a copy, not a view";
  box.get(value);
  EXPECT_EQ("second", value);

  // T() makes the default content 0, which replaces the 3.
  RealtimeBox<int> empty;
  int number = 3;
  empty.get(number);
  EXPECT_EQ(0, number);
}

TEST(RealtimeBox, ConcurrentCopiesAreWhole)
{
  RealtimeBox<std::string> box(std::string(64, 'a'));
  std::thread writer([&] {
    for (int i = 0; i < 20000; ++i)
    {
      box.set(std::string(64, i % 2 == 0 ? 'b' : 'a'));
    }
  });
  bool torn = false;
  std::string value;
  for (int i = 0; i < 20000; ++i)
  {
    box.get(value);
    // Each value written is 64 equal letters, so a string holding a second letter would mix two
    // writes.
    torn = torn || value.find_first_not_of(value[0]) != std::string::npos;
  }
  writer.join();
  EXPECT_FALSE(torn);
}

}  // namespace
