#pragma once

// Counts heap allocations made by the calling thread while a ScopedAllocationCount is alive.
// The test binary interposes malloc and its relatives to count (operator new goes through malloc).
// Sanitizer builds own the allocator themselves, so counting is unavailable there.
struct ScopedAllocationCount
{
    static bool available();

    ScopedAllocationCount();
    ~ScopedAllocationCount();
    long count() const;
};
