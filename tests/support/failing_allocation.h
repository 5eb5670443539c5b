#pragma once
// Makes an allocation by new (std::nothrow) fail on cue, as it would on a
// machine out of memory. The test binary's replacements of the two nothrow
// forms of operator new count every such allocation; all other allocation
// is left as it is.
#include <cstddef>

namespace blokaro::test {

class FailingAllocations {
public:
    // While this object lives, nothrow allocation number failAt (from 1)
    // returns nullptr.
    explicit FailingAllocations(std::size_t failAt);
    ~FailingAllocations();
    FailingAllocations(const FailingAllocations&) = delete;
    FailingAllocations& operator=(const FailingAllocations&) = delete;

    // The nothrow allocations asked for since this object was made.
    std::size_t count() const;
};

}  // namespace blokaro::test
