#pragma once
// Stand-ins for the GIF writer's file and memory that fail on demand, a
// working-folder switch, and a reader that decodes streams with giflib.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "gif/byte_sink.h"
#include "gif/message_sink.h"
#include "gif/table_allocator.h"
#include "scratch_folder.h"

namespace blokaro::test {

// Passes writes on to another sink, except that write number failAt (from 1)
// fails and takes nothing; close can be made to fail too. Counts its writes,
// remembers the stream offset of each, and tells a counter when it goes away.
class FailingSink final : public ByteSink {
public:
    struct Record {
        std::size_t writes = 0;
        std::vector<std::size_t> offsets;  // stream offset at which each write began
        int liveSinks = 0;
        bool closed = false;
    };

    FailingSink(std::unique_ptr<ByteSink> inner, std::size_t failAt, bool failClose, Record& record)
        : inner_(std::move(inner)), failAt_(failAt), failClose_(failClose), record_(record) {
        ++record_.liveSinks;
    }
    ~FailingSink() override { --record_.liveSinks; }

    bool write(const std::uint8_t* data, std::size_t count) override {
        ++record_.writes;
        record_.offsets.push_back(written_);
        if (record_.writes == failAt_) return false;
        written_ += count;
        return inner_->write(data, count);
    }
    bool close() override {
        record_.closed = true;
        const bool innerClosed = inner_->close();
        return innerClosed && !failClose_;
    }

private:
    std::unique_ptr<ByteSink> inner_;
    std::size_t failAt_;
    bool failClose_;
    Record& record_;
    std::size_t written_ = 0;
};

// Heap memory that can refuse allocation number failAt (from 1) and knows
// which blocks are still held.
class CountingAllocator final : public TableAllocator {
public:
    explicit CountingAllocator(std::size_t failAt = 0) : failAt_(failAt) {}
    ~CountingAllocator() override {
        for (void* block : held_) std::free(block);
    }
    void* allocate(std::size_t bytes) override {
        ++allocations_;
        sizes_.push_back(bytes);
        if (allocations_ == failAt_) return nullptr;
        void* block = std::malloc(bytes);
        held_.insert(block);
        return block;
    }
    void release(void* block) noexcept override {
        held_.erase(block);
        std::free(block);
    }
    std::size_t allocations() const { return allocations_; }
    std::size_t heldBlocks() const { return held_.size(); }
    const std::vector<std::size_t>& sizes() const { return sizes_; }

private:
    std::size_t failAt_;
    std::size_t allocations_ = 0;
    std::vector<std::size_t> sizes_;
    std::set<void*> held_;
};

class RecordingMessages final : public MessageSink {
public:
    void showError(const std::string& text) override { texts.push_back(text); }
    std::vector<std::string> texts;
};

// Runs the test inside a folder and returns to the previous one afterwards.
class WorkingDirectory {
public:
    explicit WorkingDirectory(const std::filesystem::path& path);
    ~WorkingDirectory();

private:
    std::filesystem::path previous_;
};

// What giflib makes of a stream.
struct DecodedGif {
    bool ok = false;
    std::string error;
    std::string version;  // "GIF87a" or "GIF89a"
    int width = 0;
    int height = 0;
    int colourCount = 0;
    Bytes palette;  // red, green, blue per entry
    struct Frame {
        int left = 0, top = 0, width = 0, height = 0;
        Bytes pixels;
        bool hasControlBlock = false;
        int delay = -1;
        bool hasLoopingBlock = false;
    };
    std::vector<Frame> frames;
};

DecodedGif decodeGif(const Bytes& stream);

}  // namespace blokaro::test
