#pragma once
// Where a decoder takes its bytes from: a buffer in memory or an open file,
// read front to back, so a file never has to be held whole.
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace blokaro {

class ByteInput {
public:
    virtual ~ByteInput() = default;
    // Copies up to count bytes; fewer only at the end of the input or on a read error.
    virtual std::size_t read(std::uint8_t* into, std::size_t count) = 0;
    // True once a read has come back short because of an error, not the end.
    virtual bool failed() const { return false; }
};

class MemoryInput final : public ByteInput {
public:
    MemoryInput(const std::uint8_t* bytes, std::size_t size) : bytes_(bytes), size_(size) {}
    std::size_t read(std::uint8_t* into, std::size_t count) override;

private:
    const std::uint8_t* bytes_;
    std::size_t size_;
    std::size_t position_ = 0;
};

// Reads an open stream; the caller keeps ownership.
class StreamInput final : public ByteInput {
public:
    explicit StreamInput(std::FILE* stream) : stream_(stream) {}
    std::size_t read(std::uint8_t* into, std::size_t count) override;
    bool failed() const override;
    // The errno of the first read that failed; 0 when none did or it gave none.
    int readError() const { return readError_; }

private:
    std::FILE* stream_;
    int readError_ = 0;
};

// Gives back bytes that were read ahead (the signature) before the rest.
class PrefixedInput final : public ByteInput {
public:
    PrefixedInput(const std::uint8_t* prefix, std::size_t prefixSize, ByteInput& rest)
        : prefix_(prefix), prefixSize_(prefixSize), rest_(rest) {}
    std::size_t read(std::uint8_t* into, std::size_t count) override;
    bool failed() const override { return rest_.failed(); }

private:
    const std::uint8_t* prefix_;
    std::size_t prefixSize_;
    std::size_t position_ = 0;
    ByteInput& rest_;
};

}  // namespace blokaro
