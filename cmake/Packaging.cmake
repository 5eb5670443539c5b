# The Debian package: `cpack -G DEB` in the build folder (scripts/package runs
# it) makes blokaro_<version>_<arch>.deb of everything `cmake --install` puts
# under /usr.
set(CPACK_PACKAGE_NAME blokaro)
set(CPACK_PACKAGE_VENDOR "Blokaro 4x4")
set(CPACK_PACKAGE_CONTACT "Blokaro 4x4 developers <blokaro@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "ZX Spectrum screens, pictures and animations as 4x4 chunk pictures")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Blokaro 4x4 turns ZX Spectrum screens (.scr) into 64 x 48 chunk pictures of 16\n"
       "density levels (.chk) and back, and exports both as BMP, JPEG, PNG and GIF.\n"
       "It imports PNG, JPEG, GIF and BMP pictures, and every frame of an animated\n"
       "GIF or video clip (MP4, MKV, WebM, AVI, MOV, through FFmpeg's libraries), as\n"
       "chunk pictures or screens, with error diffusion or an ordered pattern\n"
       "that keeps an animation's still background still, and a gamma or a stretch\n"
       "for dark pictures. It writes chunk and screen frames as data for Z80 code:\n"
       "assembler source for pasmo and z80asm, C for SDCC, or raw bytes, in the\n"
       "byte layout the drawing code reads.\n"
       "The package holds the window (blokaro), the command line (blokaro-cli),\n"
       "which also imports and exports, and its video decoding helper (blokaro-video).")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # blokaro_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${BLOKARO_HOMEPAGE})
# The library dependencies are read from the binaries by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The font the window's control labels are fitted to.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
# The menu entry, the file types and the icon reach the desktop's databases
# through the dpkg triggers of these packages: they watch
# /usr/share/applications, /usr/share/mime/packages and the hicolor icon
# folders, so the package needs no scripts of its own.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "shared-mime-info, desktop-file-utils, hicolor-icon-theme")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "bash-completion")

include(CPack)
