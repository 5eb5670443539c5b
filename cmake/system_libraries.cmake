# libpng, libjpeg, zlib and giflib as link items: the system's shared copies,
# or their archives for a program whose BLOKARO_STATIC_LINK property is on
# (blokaro-cli, so that it starts as fast as a program without libraries).
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(ZLIB REQUIRED)
find_package(GIF REQUIRED)
find_library(PNG_STATIC_LIBRARY NAMES libpng16.a libpng.a)
find_library(JPEG_STATIC_LIBRARY NAMES libjpeg.a)
find_library(ZLIB_STATIC_LIBRARY NAMES libz.a)
find_library(GIF_STATIC_LIBRARY NAMES libgif.a)
# Only the static program needs the archives (the sanitizer and fuzz builds
# link shared copies), so a missing one is named when that program links it.
foreach(archive PNG_STATIC_LIBRARY JPEG_STATIC_LIBRARY ZLIB_STATIC_LIBRARY GIF_STATIC_LIBRARY)
  if(NOT ${archive})
    set(${archive} "${archive}-not-found-install-libpng-dev-libjpeg-dev-zlib1g-dev-libgif-dev")
  endif()
endforeach()

set(blokaro_link_static "$<BOOL:$<TARGET_PROPERTY:BLOKARO_STATIC_LINK>>")
set(BLOKARO_PNG_LINK "$<IF:${blokaro_link_static},${PNG_STATIC_LIBRARY},PNG::PNG>")
set(BLOKARO_JPEG_LINK "$<IF:${blokaro_link_static},${JPEG_STATIC_LIBRARY},JPEG::JPEG>")
set(BLOKARO_ZLIB_LINK "$<IF:${blokaro_link_static},${ZLIB_STATIC_LIBRARY},ZLIB::ZLIB>")
set(BLOKARO_GIF_LINK "$<IF:${blokaro_link_static},${GIF_STATIC_LIBRARY},GIF::GIF>")
# The archives carry no include paths of their own.
set(BLOKARO_SYSTEM_INCLUDE_DIRS ${PNG_INCLUDE_DIRS} ${JPEG_INCLUDE_DIRS} ${ZLIB_INCLUDE_DIRS} ${GIF_INCLUDE_DIRS})
