# The project's Z80 code as C++ data: blokaro_add_z80_code assembles a source
# with pasmo at build time and makes a static library whose header declares
# the bytes as a std::span and the source's PUBLIC symbols as constants.
#
#   blokaro_add_z80_code(TARGET name SOURCE file.asm SYMBOL identifier
#                        [NAMESPACE ns] [HEADER dir/name.h] [INCLUDE_DIRS dir...] [DEPENDS file...])
#
# The header is included as "HEADER" (default "z80/<SYMBOL>.h"); it declares,
# in namespace NAMESPACE (default blokaro::z80):
#   extern const std::span<const std::uint8_t> SYMBOL;   the assembled bytes
#   namespace SYMBOL_symbols { inline constexpr std::uint16_t label = ...; }
# SOURCE is assembled from its own folder, so its INCLUDEs are found beside it;
# INCLUDE_DIRS adds folders pasmo searches, DEPENDS files that rebuild it.
find_program(PASMO_EXECUTABLE pasmo)
if(NOT PASMO_EXECUTABLE)
  message(FATAL_ERROR "pasmo not found: the project's Z80 code is assembled with it (scripts/install-deps build)")
endif()
set(BLOKARO_Z80_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/embed_z80_binary.cmake)

function(blokaro_add_z80_code)
  cmake_parse_arguments(PARSE_ARGV 0 ARG "" "TARGET;SOURCE;SYMBOL;NAMESPACE;HEADER" "INCLUDE_DIRS;DEPENDS")
  foreach(required TARGET SOURCE SYMBOL)
    if(NOT ARG_${required})
      message(FATAL_ERROR "blokaro_add_z80_code: ${required} is required")
    endif()
  endforeach()
  if(NOT ARG_NAMESPACE)
    set(ARG_NAMESPACE blokaro::z80)
  endif()
  if(NOT ARG_HEADER)
    set(ARG_HEADER z80/${ARG_SYMBOL}.h)
  endif()
  cmake_path(ABSOLUTE_PATH ARG_SOURCE BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE OUTPUT_VARIABLE source)
  cmake_path(GET source PARENT_PATH source_dir)

  set(out ${CMAKE_CURRENT_BINARY_DIR}/${ARG_TARGET}_z80)
  set(binary ${out}/${ARG_SYMBOL}.bin)
  set(symbols ${out}/${ARG_SYMBOL}.symbols)
  set(cpp ${out}/${ARG_SYMBOL}.cpp)
  set(header ${out}/include/${ARG_HEADER})
  set(include_options)
  foreach(dir IN LISTS ARG_INCLUDE_DIRS)
    cmake_path(ABSOLUTE_PATH dir BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE)
    list(APPEND include_options -I ${dir})
  endforeach()
  set(depends)
  foreach(file IN LISTS ARG_DEPENDS)
    cmake_path(ABSOLUTE_PATH file BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE)
    list(APPEND depends ${file})
  endforeach()

  add_custom_command(
    OUTPUT ${binary} ${symbols}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out}
    # pasmo leaves a partial binary behind on an error; the build must not take it.
    COMMAND ${CMAKE_COMMAND} -E rm -f ${binary} ${symbols}
    COMMAND ${PASMO_EXECUTABLE} --bin --public ${include_options} ${source} ${binary} ${symbols}
    WORKING_DIRECTORY ${source_dir}
    DEPENDS ${source} ${depends}
    COMMENT "Assembling ${ARG_SOURCE} with pasmo"
    VERBATIM)
  add_custom_command(
    OUTPUT ${cpp} ${header}
    COMMAND ${CMAKE_COMMAND} -DBINARY=${binary} -DSYMBOLS=${symbols} -DCPP=${cpp} -DHEADER=${header}
            -DHEADER_NAME=${ARG_HEADER} -DSYMBOL=${ARG_SYMBOL} -DNAMESPACE=${ARG_NAMESPACE}
            -DSOURCE_NAME=${ARG_SOURCE} -P ${BLOKARO_Z80_EMBED_SCRIPT}
    DEPENDS ${binary} ${symbols} ${BLOKARO_Z80_EMBED_SCRIPT}
    COMMENT "Embedding ${ARG_SOURCE}'s code as ${ARG_NAMESPACE}::${ARG_SYMBOL}"
    VERBATIM)
  add_library(${ARG_TARGET} STATIC ${cpp} ${header})
  target_include_directories(${ARG_TARGET} PUBLIC ${out}/include)
endfunction()
