/*
 * Maps a status to its message text by the low byte alone.
 */
#include "gif/gif_status.h"

namespace blokaro {

std::string gifStatusText(GifStatus status) {
    const unsigned lowByte = static_cast<unsigned>(status) & 0xFFu;
    switch (lowByte) {
    case 0:
        return "(Call succesfull)";
    case 1:
        return "Error creating file";
    case 2:
        return "Error writing to file";
    case 3:
        return "Out of memory";
    case 4:
        return "Out of memory!";
    default:
        break;
    }
    // One digit for each half of the byte, leading zero kept: status 0x105 has low byte 0x05 and
    // gives "Undefined error 05".
    static constexpr char HexDigits[] = "0123456789ABCDEF";
    std::string text = "Undefined error ";
    text += HexDigits[lowByte >> 4];
    text += HexDigits[lowByte & 0xFu];
    return text;
}

}  // namespace blokaro
