#pragma once
// The fixed bytes of the GIF format that the writer puts around its data.
#include <array>
#include <cstdint>

namespace blokaro {

inline constexpr std::array<std::uint8_t, 6> Gif87aSignature = {'G', 'I', 'F', '8', '7', 'a'};
inline constexpr std::array<std::uint8_t, 6> Gif89aSignature = {'G', 'I', 'F', '8', '9', 'a'};

// Logical screen descriptor packed fields: a global colour table follows.
inline constexpr std::uint8_t GlobalColourTableFlag = 0x80;

inline constexpr std::uint8_t ExtensionIntroducer = 0x21;
inline constexpr std::uint8_t GraphicControlLabel = 0xF9;
inline constexpr std::uint8_t ApplicationExtensionLabel = 0xFF;
inline constexpr std::uint8_t GraphicControlBlockSize = 0x04;
inline constexpr std::uint8_t ApplicationBlockSize = 0x0B;  // identifier and authentication code
inline constexpr std::uint8_t ImageSeparator = 0x2C;
// Ends an extension and a frame's image data: a sub-block of no bytes.
inline constexpr std::uint8_t BlockTerminator = 0x00;
inline constexpr std::uint8_t Trailer = 0x3B;

// Application extension that makes a viewer loop the animation for ever.
// clang-format off
inline constexpr std::array<std::uint8_t, 19> LoopingBlock = {
    ExtensionIntroducer, ApplicationExtensionLabel, ApplicationBlockSize,
    'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0',
    0x03,        // sub-block size
    0x01,        // a loop count follows
    0x00, 0x00,  // loop count 0, low byte first: for ever
    BlockTerminator,
};
// clang-format on

}  // namespace blokaro
