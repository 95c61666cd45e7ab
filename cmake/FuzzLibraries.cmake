# The fuzz build decodes with copies of the decoding libraries that carry coverage and
# AddressSanitizer (built by scripts/build-fuzz-libs), so the fuzzers see inside them and
# not only our side of each call. Their prefix comes first in every search, also for the
# libraries that other libraries' pkg-config files name (libwmf's names libjpeg), before
# the subsystems look for them.
set(SINDREL_FUZZ_LIBS ${PROJECT_SOURCE_DIR}/build/fuzz-libs CACHE PATH
    "Prefix of the instrumented decoding libraries")
if(NOT EXISTS ${SINDREL_FUZZ_LIBS}/lib/libjpeg.a OR NOT EXISTS ${SINDREL_FUZZ_LIBS}/lib/libemf2svg.a)
    message(FATAL_ERROR "No instrumented libraries in ${SINDREL_FUZZ_LIBS}: run scripts/build-fuzz-libs")
endif()

list(PREPEND CMAKE_PREFIX_PATH ${SINDREL_FUZZ_LIBS})

# The static libemf2svg brings its own needs: libuemf (instrumented too) and the system's
# PNG and font libraries.
find_package(PkgConfig REQUIRED)
pkg_check_modules(EMF2SVG_NEEDS REQUIRED IMPORTED_TARGET libpng freetype2 fontconfig)
add_library(sindrel_fuzz_emf2svg STATIC IMPORTED)
set_target_properties(sindrel_fuzz_emf2svg PROPERTIES
    IMPORTED_LOCATION ${SINDREL_FUZZ_LIBS}/lib/libemf2svg.a
    INTERFACE_INCLUDE_DIRECTORIES ${SINDREL_FUZZ_LIBS}/include
    INTERFACE_LINK_LIBRARIES "${SINDREL_FUZZ_LIBS}/lib/libuemf.a;PkgConfig::EMF2SVG_NEEDS;m")
set(EMF2SVG_LIBRARY sindrel_fuzz_emf2svg)
