#pragma once
// Memory for the writer's tables (the colour table and the LZW tables). The
// writer takes it from an allocator it is given, so a test can refuse it.
#include <cstddef>

namespace blokaro {

class TableAllocator {
public:
    virtual ~TableAllocator() = default;
    // nullptr when the memory is not available.
    [[nodiscard]] virtual void* allocate(std::size_t bytes) = 0;
    virtual void release(void* block) noexcept = 0;
};

// The C heap; stateless, shared by every writer that is given no allocator.
TableAllocator& heapTableAllocator();

// A table of count elements of a trivial type T, owned for as long as it is held.
template <typename T>
class TableBlock {
public:
    TableBlock() = default;
    ~TableBlock() { release(); }
    TableBlock(const TableBlock&) = delete;
    TableBlock& operator=(const TableBlock&) = delete;

    [[nodiscard]] bool allocate(TableAllocator& allocator, std::size_t count) {
        release();
        data_ = static_cast<T*>(allocator.allocate(count * sizeof(T)));
        if (data_ == nullptr) return false;
        allocator_ = &allocator;
        count_ = count;
        return true;
    }
    void release() noexcept {
        if (data_ != nullptr) allocator_->release(data_);
        data_ = nullptr;
        allocator_ = nullptr;
        count_ = 0;
    }
    bool held() const { return data_ != nullptr; }
    std::size_t size() const { return count_; }
    T* data() { return data_; }
    const T* data() const { return data_; }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }

private:
    TableAllocator* allocator_ = nullptr;
    T* data_ = nullptr;
    std::size_t count_ = 0;
};

}  // namespace blokaro
