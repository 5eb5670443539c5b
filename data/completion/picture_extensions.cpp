// Prints the extensions of the pictures import reads, from the decoders'
// table, as the completion's shell pattern joins them: "png|jpg|jpeg|...".
#include <iostream>

#include "image/image_decoder.h"

int main() {
    const char* separator = "";
    for (const blokaro::ImageFormat& format : blokaro::imageFormats()) {
        std::cout << separator << format.extensions;
        separator = "|";
    }
    std::cout << '\n';
}
