/*
 * Replaces the process's malloc family with versions that forward to glibc and keep two shared
 * atomics: the bytes in use and their high mark. A block is added once it is handed out and taken
 * off before it is released, by its usable size both times, so the two cancel. A PeakScope
 * restarts the mark at the present total and later reads the rise above it.
 */
#include "MemoryCount.h"

#include <malloc.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

// glibc's own allocator under its exported names: malloc and its family below forward to it
// and count what they hand out.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* p);
}

namespace {

std::atomic<std::size_t> inUse {0};
std::atomic<std::size_t> peak {0};

void* counted(void* p)
{
    if (p == nullptr) return p;
    const std::size_t now =
        inUse.fetch_add(malloc_usable_size(p), std::memory_order_relaxed) + malloc_usable_size(p);
    std::size_t high = peak.load(std::memory_order_relaxed);
    // A failed exchange reloads high, so the loop ends when this total is stored or another thread
    // has stored one as large.
    while (now > high && !peak.compare_exchange_weak(high, now, std::memory_order_relaxed)) { }
    return p;
}

void uncount(void* p)
{
    if (p != nullptr) inUse.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
}

}  // namespace

extern "C" {

void* malloc(std::size_t size)
{
    return counted(__libc_malloc(size));
}

void* calloc(std::size_t count, std::size_t size)
{
    return counted(__libc_calloc(count, size));
}

void* realloc(void* p, std::size_t size)
{
    // The old size has to come off first, since the block may be gone once __libc_realloc returns.
    uncount(p);
    void* q = __libc_realloc(p, size);
    if (q == nullptr && size != 0 && p != nullptr) return counted(p);  // p is left as it was
    return counted(q);
}

void free(void* p)
{
    uncount(p);
    __libc_free(p);
}

void* memalign(std::size_t alignment, std::size_t size)
{
    return counted(__libc_memalign(alignment, size));
}

void* aligned_alloc(std::size_t alignment, std::size_t size)
{
    return counted(__libc_memalign(alignment, size));
}

int posix_memalign(void** out, std::size_t alignment, std::size_t size)
{
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
    void* p = counted(__libc_memalign(alignment, size));
    if (p == nullptr) return ENOMEM;
    *out = p;
    return 0;
}

}  // extern "C"

namespace orvanta::bench {

std::size_t HeapInUse()
{
    return inUse.load(std::memory_order_relaxed);
}

PeakScope::PeakScope()
    : start_(HeapInUse())
{
    // The mark is shared by the whole process, so a new scope restarts it for an older one still
    // alive.
    peak.store(start_, std::memory_order_relaxed);
}

std::size_t PeakScope::peakBytes() const
{
    const std::size_t high = peak.load(std::memory_order_relaxed);
    // A later scope may have set the mark below start_; zero is returned then, as the unsigned
    // difference would wrap.
    return high > start_ ? high - start_ : 0;
}

}  // namespace orvanta::bench
