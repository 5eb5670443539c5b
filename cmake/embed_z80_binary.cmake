# Run by blokaro_add_z80_code (cmake -P): writes the C++ file holding an
# assembled binary and the header declaring it with its public symbols.
# In: BINARY SYMBOLS CPP HEADER HEADER_NAME SYMBOL NAMESPACE SOURCE_NAME.
file(READ ${BINARY} hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
if(size EQUAL 0)
  message(FATAL_ERROR "${SOURCE_NAME} assembled to no bytes")
endif()
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# Sixteen bytes a line keeps the generated file readable in a debugger.
string(REGEX REPLACE "((0x..,){16})" "\\1\n    " bytes "${bytes}")

set(constants "")
file(STRINGS ${SYMBOLS} symbol_lines)
foreach(line IN LISTS symbol_lines)
  if(line MATCHES "^([A-Za-z_][A-Za-z0-9_]*)[ \t]+EQU[ \t]+0*([0-9A-Fa-f]+)H$")
    set(name ${CMAKE_MATCH_1})
    set(value ${CMAKE_MATCH_2})
    if(value STREQUAL "")
      set(value 0)
    endif()
    string(APPEND constants "inline constexpr std::uint16_t ${name} = 0x${value};\n")
  endif()
endforeach()

set(generated "// Generated from ${SOURCE_NAME} by blokaro_add_z80_code; do not edit.")
file(WRITE ${HEADER}.new "#pragma once
${generated}
#include <cstdint>
#include <span>

namespace ${NAMESPACE} {

// The assembled bytes of ${SOURCE_NAME}.
extern const std::span<const std::uint8_t> ${SYMBOL};

// Its PUBLIC symbols.
namespace ${SYMBOL}_symbols {
${constants}}  // namespace ${SYMBOL}_symbols

}  // namespace ${NAMESPACE}
")
file(WRITE ${CPP}.new "${generated}
#include \"${HEADER_NAME}\"

namespace ${NAMESPACE} {

namespace {
constexpr std::uint8_t bytes[${size}] = {
    ${bytes}
};
}  // namespace

constinit const std::span<const std::uint8_t> ${SYMBOL}{bytes};

}  // namespace ${NAMESPACE}
")
# Unchanged output keeps its time, so a rebuilt binary with the same bytes rebuilds nothing.
file(COPY_FILE ${HEADER}.new ${HEADER} ONLY_IF_DIFFERENT)
file(COPY_FILE ${CPP}.new ${CPP} ONLY_IF_DIFFERENT)
file(REMOVE ${HEADER}.new ${CPP}.new)
