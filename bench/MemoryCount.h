#pragma once

#include <cstddef>

// The heap in use, counted at malloc and free for the whole process (Qt's buffers too), so
// that a benchmark can report its own peak rather than the process's.

namespace orvanta::bench {

// Bytes allocated and not yet freed, by the allocator's usable sizes.
std::size_t HeapInUse();

// The highest HeapInUse() since the scope began, less what was in use when it began.
class PeakScope {
public:
    PeakScope();
    std::size_t peakBytes() const;

private:
    std::size_t start_;
};

}  // namespace orvanta::bench
