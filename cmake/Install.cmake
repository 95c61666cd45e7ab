# What `cmake --install <build> --prefix <prefix>` puts under the prefix: Sindrel as a
# desktop program and Rangesum as a command. An uninstall removes the files listed in
# <build>/install_manifest.txt.
#
# The launcher bin/sindrel finds the program in ../libexec/sindrel and the tone folder in
# ../share/sindrel from where it lies, so the installation may be moved as a whole.

# The program finds its metafile helper beside itself.
install(TARGETS Sindrel SindrelMetafile RUNTIME DESTINATION libexec/sindrel)
# What an installation needs built, without the tests and tools of the same build.
add_custom_target(installed DEPENDS Sindrel SindrelMetafile Rangesum)
install(FILES data/Tones/Tone001.wav DESTINATION share/sindrel/Tones)
install(PROGRAMS data/desktop/sindrel.sh DESTINATION bin RENAME sindrel)
install(PROGRAMS $<TARGET_FILE:Rangesum> DESTINATION bin RENAME rangesum)
# Installed under another name than its target's, so `--strip` and the package's stripping
# do not reach it by themselves.
install(CODE "if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/rangesum\")
endif()")

install(FILES data/desktop/org.example.Sindrel.desktop DESTINATION share/applications)
install(FILES data/desktop/org.example.Sindrel.metainfo.xml DESTINATION share/metainfo)
install(FILES data/icons/Icon.svg DESTINATION share/icons/hicolor/scalable/apps RENAME org.example.Sindrel.svg)
foreach(size 48 128 256)
    install(FILES data/icons/Icon${size}.png DESTINATION share/icons/hicolor/${size}x${size}/apps
            RENAME org.example.Sindrel.png)
endforeach()
# Manual pages and the changelog compressed as Debian keeps them (gzip -9n: no name or
# time stored, so the same sources give the same bytes); the licence as the copyright file.
foreach(source docs/man/sindrel.1 docs/man/rangesum.1 data/debian/changelog)
    get_filename_component(name ${source} NAME)
    set(compressed ${CMAKE_BINARY_DIR}/compressed/${name}.gz)
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/compressed)
    execute_process(COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/${source} OUTPUT_FILE ${compressed}
                    COMMAND_ERROR_IS_FATAL ANY)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
endforeach()
install(FILES ${CMAKE_BINARY_DIR}/compressed/sindrel.1.gz ${CMAKE_BINARY_DIR}/compressed/rangesum.1.gz
        DESTINATION share/man/man1)
install(FILES ${CMAKE_BINARY_DIR}/compressed/changelog.gz DESTINATION share/doc/sindrel
        RENAME changelog.Debian.gz)
install(FILES LICENSE DESTINATION share/doc/sindrel RENAME copyright)
