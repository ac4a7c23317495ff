// The heap high-water mark of the shape benchmarks: every operator new and
// delete of the program is counted (bytes as malloc_usable_size reports
// them, so the allocator's rounding is in), and the peak of the bytes in use
// can be restarted before a build. Memory taken by malloc directly, stacks
// and mapped files are not in it.
#pragma once
#include <cstdint>

namespace dvk::bench {

// Bytes in use now, through operator new.
int64_t HeapInUse();

// Starts a new peak at the bytes in use now.
void ResetHeapPeak();

// The largest number of bytes in use since the last reset.
int64_t HeapPeak();

}  // namespace dvk::bench
