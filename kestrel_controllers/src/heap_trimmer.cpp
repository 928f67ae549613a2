/*
 * Returns free heap memory to the system once the bytes in use have fallen threshold_ or more
 * below their recorded peak.
 */
#include <kestrel_controllers/heap_trimmer.h>

#include <malloc.h>

#include <algorithm>

namespace kestrel_controllers
{
HeapTrimmer::HeapTrimmer(std::size_t threshold) : threshold_(threshold)
{
}

void HeapTrimmer::update()
{
  const std::size_t in_use = mallinfo2().uordblks;
  peak_ = std::max(peak_, in_use);
  if (peak_ - in_use >= threshold_)
  {
    malloc_trim(0);
    peak_ = in_use;
  }
}
}  // namespace kestrel_controllers
