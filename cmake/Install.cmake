# What `cmake --install <build> --prefix <prefix>` puts under the prefix: Sindrel as a
# desktop program and Rangesum as a command. An uninstall removes the files listed in
# <build>/install_manifest.txt.
#
# The launcher bin/sindrel finds the program in ../libexec/sindrel and the tone folder in
# ../share/sindrel from where it lies, so the installation may be moved as a whole.

# The program finds its metafile helper beside itself.
install(TARGETS Sindrel SindrelMetafile RUNTIME DESTINATION libexec/sindrel)
install(FILES data/Tones/Tone001.wav DESTINATION share/sindrel/Tones)
install(PROGRAMS data/desktop/sindrel.sh DESTINATION bin RENAME sindrel)
install(PROGRAMS $<TARGET_FILE:Rangesum> DESTINATION bin RENAME rangesum)

install(FILES data/desktop/org.example.Sindrel.desktop DESTINATION share/applications)
install(FILES data/desktop/org.example.Sindrel.metainfo.xml DESTINATION share/metainfo)
install(FILES data/icons/Icon.svg DESTINATION share/icons/hicolor/scalable/apps RENAME org.example.Sindrel.svg)
foreach(size 48 128 256)
    install(FILES data/icons/Icon${size}.png DESTINATION share/icons/hicolor/${size}x${size}/apps
            RENAME org.example.Sindrel.png)
endforeach()
install(FILES docs/man/sindrel.1 docs/man/rangesum.1 DESTINATION share/man/man1)
