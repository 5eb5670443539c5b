# Writes the bash completion from its template, with the extensions the
# decoders' and the Spectrum formats' tables give. Run as a script by the build:
#   cmake -DEXTENSIONS=program -DTEMPLATE=in -DOUTPUT=out -P make-completion.cmake
execute_process(COMMAND ${EXTENSIONS} pictures OUTPUT_VARIABLE BLOKARO_PICTURE_EXTENSIONS
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${EXTENSIONS} spectrum OUTPUT_VARIABLE BLOKARO_SPECTRUM_EXTENSIONS
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
