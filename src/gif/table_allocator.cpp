/*
 * Serves table memory from malloc and free through one shared instance, so blocks arrive
 * uninitialised and a failed request gives nullptr.
 */
#include "gif/table_allocator.h"

#include <cstdlib>

namespace blokaro {

namespace {

class HeapTableAllocator final : public TableAllocator {
public:
    void* allocate(std::size_t bytes) override { return std::malloc(bytes); }
    void release(void* block) noexcept override { std::free(block); }
};

}  // namespace

TableAllocator& heapTableAllocator() {
    static HeapTableAllocator heap;
    return heap;
}

}  // namespace blokaro
