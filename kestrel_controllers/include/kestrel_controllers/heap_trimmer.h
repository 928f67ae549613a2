#ifndef KESTREL_CONTROLLERS_HEAP_TRIMMER_H
#define KESTREL_CONTROLLERS_HEAP_TRIMMER_H

#include <cstddef>

namespace kestrel_controllers
{
/// Gives freed heap pages back to the system once much has been freed. The allocator keeps the pages of the many
/// small blocks of a large goal otherwise, in the arena of each thread that checked one, so the process would stay
/// as large as the goals it once held. Not real-time safe.
class HeapTrimmer
{
public:
  /// Trims once `threshold` bytes or more were freed since the heap was used most.
  explicit HeapTrimmer(std::size_t threshold = 16u << 20);

  /// Notes how much of the heap is in use, and trims when enough was freed since the most.
  void update();

private:
  /// Bytes freed since the peak that make a trim worth it.
  std::size_t threshold_;
  /// The most bytes in use since the last trim.
  std::size_t peak_ = 0;
};
}  // namespace kestrel_controllers

#endif  // KESTREL_CONTROLLERS_HEAP_TRIMMER_H
