/*
 * Tests how RealtimeBuffer passes values from writers to its real-time reader, first on one
 * thread, where each step's result is fixed, then with a writer running against the reader. The
 * concurrent test relies on what it writes: equal halves that count upwards, so a mixed or
 * outdated value is recognisable.
 */
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include <realtime_tools/realtime_buffer.h>

using realtime_tools::RealtimeBuffer;

namespace
{
/// A value that a torn copy would show: both halves are always written equal.
struct Pair
{
  // Equal from the start, so a read before the first write does not count as torn.
  long first = 0;
  long second = 0;
};

TEST(RealtimeBuffer, TheRealtimeSideSeesTheLatestWriteAndKeepsItsValueOtherwise)
{
  RealtimeBuffer<int> buffer(7);
  EXPECT_EQ(7, *buffer.readFromRT());
  EXPECT_EQ(7, *buffer.readFromNonRT());

  buffer.writeFromNonRT(1);
  buffer.writeFromNonRT(2);
  EXPECT_EQ(2, *buffer.readFromNonRT()) << "the writers see their latest value before the loop takes it";
  EXPECT_EQ(2, *buffer.readFromRT()) << "only the latest write counts";
  EXPECT_EQ(2, *buffer.readFromRT()) << "a value stays until the next write";
  EXPECT_EQ(2, *buffer.readFromNonRT()) << "and the writers see what the loop took";

  buffer.initRT(5);
  EXPECT_EQ(5, *buffer.readFromRT());
  EXPECT_EQ(5, *buffer.readFromNonRT());

  EXPECT_EQ(0, *RealtimeBuffer<int>().readFromRT());
}

TEST(RealtimeBuffer, CopiesTakeTheLatestValueOfTheirSource)
{
  RealtimeBuffer<int> source(1);
  source.writeFromNonRT(3);
  RealtimeBuffer<int> copy(source);
  EXPECT_EQ(3, *copy.readFromRT());
  RealtimeBuffer<int> assigned(0);
  assigned = source;
  EXPECT_EQ(3, *assigned.readFromRT());
  source.writeFromNonRT(4);
  EXPECT_EQ(3, *copy.readFromRT()) << "a copy is a buffer of its own";
}

TEST(RealtimeBuffer, TheRealtimeSideNeverSeesAHalfWrittenValue)
{
  RealtimeBuffer<Pair> buffer;
  std::atomic<bool> done{ false };
  std::thread writer([&] {
    for (long i = 1; i <= 20000; ++i)
    {
      Pair value;
      value.first = value.second = i;
      buffer.writeFromNonRT(value);
    }
    done = true;
  });
  long last = 0;
  bool torn = false;
  bool backwards = false;
  while (!done)
  {
    const Pair* value = buffer.readFromRT();
    torn = torn || value->first != value->second;
    // Repeats are fine, but a drop would mean that a swap brought an older copy back.
    backwards = backwards || value->first < last;
    last = value->first;
  }
  writer.join();
  EXPECT_FALSE(torn);
  EXPECT_FALSE(backwards);
  // The last write may still be waiting when the loop ends; with the writer joined, this read can
  // take it.
  EXPECT_EQ(20000, buffer.readFromRT()->first);
}

}  // namespace
