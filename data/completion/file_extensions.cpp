// Prints the extensions the completion offers, as its shell pattern joins
// them: with "pictures", those of the pictures import reads, from the
// decoders' table ("png|jpg|jpeg|..."); with "spectrum", those of the tapes
// and snapshots whose screens are read, from the Spectrum formats' table
// ("tap|tzx|...").
#include <iostream>
#include <optional>
#include <string_view>

#include "image/image_decoder.h"
#include "spectrum_readers/spectrum_formats.h"

int main(int argc, char** argv) {
    const std::string_view kind = argc == 2 ? argv[1] : "";
    if (kind == "pictures") {
        const char* separator = "";
        for (const blokaro::ImageFormat& format : blokaro::imageFormats()) {
            std::cout << separator << format.extensions;
            separator = "|";
        }
    } else if (kind == "spectrum") {
        std::cout << blokaro::readSpectrumExtensions(std::nullopt, "", "|");
    } else {
        std::cerr << "usage: file_extensions pictures|spectrum\n";
        return 2;
    }
    std::cout << '\n';
}
