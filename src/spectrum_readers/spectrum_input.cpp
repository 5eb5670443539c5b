#include "spectrum_readers/spectrum_input.h"

#include <algorithm>

#include "file_system/file_prefix.h"
#include "file_system/picture_file_rules.h"
#include "spectrum_readers/spectrum_refusal.h"

namespace blokaro {

namespace {

SpectrumInput tooLong(SpectrumFormat format) {
    SpectrumInput input;
    input.spectrum = SpectrumFile{format, spectrumFailure({SpectrumProblem::TooLong, format})};
    return input;
}

}  // namespace

Result<SpectrumInput> readSpectrumInput(const std::string& path, SlowFileReads reads) {
    // A regular file is read at its size, anything else to one byte past the
    // most; so is a file that says it is empty (those of /proc say so).
    auto size = regularFileSize(path);
    if (size == 0u) size.reset();
    const bool huge = size && *size > MaxSpectrumFileSize;
    std::vector<std::uint8_t> bytes(huge   ? ScreenImageSize
                                    : size ? static_cast<std::size_t>(*size)
                                           : MaxSpectrumFileSize + 1);
    const Result<FileStart> read = readFileStart(path, bytes.data(), bytes.size(), reads, huge || !size);
    if (!read) return read.failure();
    bytes.resize(std::min(read.value().count, bytes.size()));

    SpectrumInput input;
    input.longer = huge || read.value().count > MaxSpectrumFileSize;
    if (input.longer) {
        // Named by its signature only: recognising more would need it whole.
        if (const auto format = spectrumSignature(bytes.data(), bytes.size())) return tooLong(*format);
        bytes.resize(std::min(bytes.size(), ScreenImageSize));
        input.start = std::move(bytes);
        return input;
    }
    const auto format = recogniseSpectrumFile(bytes.data(), bytes.size());
    if (!format) {
        input.start = std::move(bytes);
        return input;
    }
    input.spectrum = SpectrumFile{*format, readSpectrumScreens(bytes.data(), bytes.size(), *format)};
    input.start = std::move(bytes);
    return input;
}

}  // namespace blokaro
