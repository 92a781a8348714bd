/*
 * Replaces the C allocation functions with versions that bump a per-thread counter, then forward
 * to glibc's own allocator. A scope zeroes and switches on its thread's counter, so other threads'
 * allocations don't show.
 */
#include "AllocationCounter.h"

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define KELVANE_COUNT_ALLOCATIONS 0
#else
 #define KELVANE_COUNT_ALLOCATIONS 1
#endif

namespace
{
thread_local bool counting = false;
thread_local long allocations = 0;

inline void noteAllocation()
{
    if (counting)
        ++allocations;
}
} // namespace

bool ScopedAllocationCount::available() { return KELVANE_COUNT_ALLOCATIONS != 0; }

// Scopes on one thread share the counter, so they must not nest: an inner one zeroes the outer's
// count and its end stops the counting.
ScopedAllocationCount::ScopedAllocationCount()
{
    allocations = 0;
    counting = true;
}

ScopedAllocationCount::~ScopedAllocationCount() { counting = false; }

long ScopedAllocationCount::count() const { return allocations; }

#if KELVANE_COUNT_ALLOCATIONS
extern "C"
{
// Forwarding to malloc itself would recurse without end. The memory still comes from glibc's heap,
// so free needs no replacement.
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);

void* malloc (std::size_t size)
{
    noteAllocation();
    return __libc_malloc (size);
}

void* calloc (std::size_t n, std::size_t size)
{
    noteAllocation();
    return __libc_calloc (n, size);
}

void* realloc (void* p, std::size_t size)
{
    noteAllocation();
    return __libc_realloc (p, size);
}

// Failure is reported by the return value, with out left untouched.
int posix_memalign (void** out, std::size_t alignment, std::size_t size)
{
    noteAllocation();
    void* p = __libc_memalign (alignment, size);
    if (p == nullptr)
        return 12; // ENOMEM
    *out = p;
    return 0;
}

void* aligned_alloc (std::size_t alignment, std::size_t size)
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}
}
#endif
