#pragma once
// Where a decoder takes its bytes from: a buffer in memory or an open file,
// read front to back, so a file never has to be held whole.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>

namespace blokaro {

class ByteInput {
public:
    virtual ~ByteInput() = default;
    // Copies up to count bytes; fewer only at the end of the input or on a read error.
    virtual std::size_t read(std::uint8_t* into, std::size_t count) = 0;
    // The errno of the first read that came back short because of an error,
    // not the end; 0 while there was none.
    virtual int readError() const { return 0; }
    // How many bytes the whole input holds from its first byte, when that is
    // known before reading it (a buffer, a regular file; not a pipe).
    virtual std::optional<std::uint64_t> length() const { return std::nullopt; }
};

class MemoryInput final : public ByteInput {
public:
    MemoryInput(const std::uint8_t* bytes, std::size_t size) : bytes_(bytes), size_(size) {}
    std::size_t read(std::uint8_t* into, std::size_t count) override;
    std::optional<std::uint64_t> length() const override { return size_; }

private:
    const std::uint8_t* bytes_;
    std::size_t size_;
    std::size_t position_ = 0;
};

// Reads an open stream from its start; the caller keeps ownership.
class StreamInput final : public ByteInput {
public:
    explicit StreamInput(std::FILE* stream);
    std::size_t read(std::uint8_t* into, std::size_t count) override;
    int readError() const override { return error_; }
    std::optional<std::uint64_t> length() const override { return length_; }

private:
    std::FILE* stream_;
    int error_ = 0;
    std::optional<std::uint64_t> length_;  // a regular file's size
};

// Gives back bytes that were read ahead (the signature) before the rest.
class PrefixedInput final : public ByteInput {
public:
    PrefixedInput(const std::uint8_t* prefix, std::size_t prefixSize, ByteInput& rest)
        : prefix_(prefix), prefixSize_(prefixSize), rest_(rest) {}
    std::size_t read(std::uint8_t* into, std::size_t count) override;
    int readError() const override { return rest_.readError(); }
    // The prefix was read from the start of rest.
    std::optional<std::uint64_t> length() const override { return rest_.length(); }

private:
    const std::uint8_t* prefix_;
    std::size_t prefixSize_;
    std::size_t position_ = 0;
    ByteInput& rest_;
};

}  // namespace blokaro
