#pragma once
// A ByteSink that collects the stream in memory, for the tests, benchmarks
// and fuzz targets of anything that writes onto one.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gif/byte_sink.h"

namespace blokaro::test {

class MemorySink final : public ByteSink {
public:
    explicit MemorySink(std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
    Result<void> write(const std::uint8_t* data, std::size_t count) override {
        bytes_.insert(bytes_.end(), data, data + count);
        return {};
    }

private:
    std::vector<std::uint8_t>& bytes_;
};

}  // namespace blokaro::test
