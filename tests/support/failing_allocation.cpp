/*
 * Replaces the two nothrow forms of operator new for the whole program, counting each request and
 * refusing the one whose number was cued. A FailingAllocations object sets the cue and its
 * destructor clears it. Both numbers are global, so two such objects must not overlap.
 */
#include "failing_allocation.h"

#include <atomic>
#include <new>

namespace {

std::atomic<std::size_t> failAt{0};  // 0: nothing fails
std::atomic<std::size_t> asked{0};

// What the standard's nothrow forms do, unless this is the one to fail.
template <typename Allocate>
void* allocateUnlessCued(Allocate allocate) noexcept {
    // Counting starts at 1, so a cue of 0 matches no request.
    if (++asked == failAt.load()) return nullptr;
    try {
        return allocate();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocateUnlessCued([size] { return ::operator new(size); });
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocateUnlessCued([size] { return ::operator new[](size); });
}

namespace blokaro::test {

FailingAllocations::FailingAllocations(std::size_t failAtNumber) {
    asked = 0;
    failAt = failAtNumber;
}

FailingAllocations::~FailingAllocations() { failAt = 0; }

std::size_t FailingAllocations::count() const { return asked.load(); }

}  // namespace blokaro::test
