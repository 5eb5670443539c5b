// The readers of tapes, snapshots and +3DOS files: any bytes are recognised
// by content and, when they look like one of those files, read by
// libspectrum or the +3DOS reader, without a fault or a hang; a read either
// gives screens or an Input failure with the refusal that says why not (and
// libspectrum's words in one line at most), and a file read from disk gives
// what its bytes give.
#include <algorithm>
#include <string>

#include "fuzz_support.h"
#include "spectrum_readers/plus3dos_format.h"
#include "spectrum_readers/spectrum_formats.h"
#include "spectrum_readers/spectrum_input.h"
#include "spectrum_readers/spectrum_refusal.h"
#include "spectrum_readers/spectrum_screens.h"

using namespace blokaro;

namespace {

void checkRead(const Result<FileScreens>& read, SpectrumFormat format, const std::uint8_t* data, std::size_t size) {
    if (!read) {
        fuzz::check(read.failure().what == Failed::Input, "a failure other than the input's");
        const SpectrumRefusal* refusal = spectrumRefusalOf(read.failure());
        fuzz::check(refusal != nullptr && refusal->format == format, "an Input failure without the file's refusal");
        fuzz::check(read.failure().detail.find('\n') == std::string::npos, "a reason of more than one line");
        return;
    }
    for (const FileScreen& screen : read.value()) {
        fuzz::check(!screen.place.empty(), "a screen without its place");
        fuzz::check(screen.name.size() <= 10, "a tape name longer than a header holds");
        // Tapes and +3DOS files hold their screens as they are.
        if (format == SpectrumFormat::Tap || format == SpectrumFormat::Plus3Dos)
            fuzz::check(std::search(data, data + size, screen.screen.begin(), screen.screen.end()) != data + size,
                        "a screen that is not in the file");
    }
    if (format == SpectrumFormat::Plus3Dos) fuzz::check(read.value().size() <= 1, "two screens in a +3DOS file");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto format = recogniseSpectrumFile(data, size);
    (void)readPlus3DosScreen(data, size);
    if (!format) return 0;
    const Result<FileScreens> read = readSpectrumScreens(data, size, *format);
    checkRead(read, *format, data, size);

    const std::string path = fuzz::scratchPath("input");
    fuzz::writeFile(path, data, size);
    const Result<SpectrumInput> input = readSpectrumInput(path, SlowFileReads::TakeWhatIsThere);
    fuzz::check(input && input.value().spectrum, "the file is not what its bytes are");
    const Result<FileScreens>& fromFile = input.value().spectrum->screens;
    fuzz::check(
        input.value().spectrum->format == *format && fromFile.ok() == read.ok() &&
            (read ? fromFile.value().size() == read.value().size()
                  : fromFile.failure().detail == read.failure().detail &&
                        spectrumRefusalOf(fromFile.failure())->problem == spectrumRefusalOf(read.failure())->problem),
        "the file reads otherwise than its bytes");
    return 0;
}
