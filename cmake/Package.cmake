# `cpack -G DEB` in a release build makes sindrel_1.1-1_amd64.deb: the files and paths of
# `cmake --install --prefix /usr`, with the dependencies dpkg-shlibdeps reads from the
# programs.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sindrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Pelmark Software <dorvane@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "hear and see text as International Morse Code")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://www.example.org/pelmark/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The faces the windows are designed in, and those the metafile pictures draw text with;
# without them the program falls back to other fonts.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation, fonts-comic-neue, fonts-urw-base35")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The description below the summary line; CPack leads each line with a blank and marks
# the empty line as a paragraph break.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Dorvane plays text as International Morse Code: every dot and dash
sounds from a recorded tone sample, and each is painted as a coloured bar
on a code image. Speeds of 5 to 25 words per minute, pitch, bar sizes and
colours are the user's to choose.

Rangesum, a small calculator for the terminal that adds every whole number
between two numbers, comes with it.")

include(CPack)
