# cmake --install: the program in bin/, its menu launcher in share/applications
# and its icon, at every size the program draws, in the hicolor icon theme.
# cpack -G DEB: a Debian package of the same.
if(NOT TARGET tagwise)
    return()
endif()
include(GNUInstallDirs)
# Installing and packaging take what the build made: `make install` and cpack
# would otherwise build every target first, tests and benchmarks included.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

install(TARGETS tagwise RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/resources/tagwise.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# The icon files are drawn by the program's own artwork code, so they never
# drift from what the tray and the windows show.
add_executable(tagwise_icon_files ${CMAKE_SOURCE_DIR}/resources/IconFiles.cpp)
target_link_libraries(tagwise_icon_files PRIVATE tagwise_ui)
set(icon_dir ${CMAKE_BINARY_DIR}/icons/hicolor)
set(icon_stamp ${CMAKE_BINARY_DIR}/icons/drawn.stamp)
add_custom_command(OUTPUT ${icon_stamp}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${icon_dir}
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
        $<TARGET_FILE:tagwise_icon_files> ${icon_dir}
    COMMAND ${CMAKE_COMMAND} -E touch ${icon_stamp}
    DEPENDS tagwise_icon_files
    COMMENT "Drawing the program icon files")
add_custom_target(tagwise_icons ALL DEPENDS ${icon_stamp})
install(DIRECTORY ${icon_dir}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)

set(TAGWISE_PACKAGE_CONTACT "Tagwise maintainers <tagwise@localhost>"
    CACHE STRING "Maintainer of the Debian package")
set(CPACK_PACKAGE_NAME tagwise)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${TAGWISE_PACKAGE_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Tray program that points Mantis users to bugs resembling theirs")
set(CPACK_PACKAGE_DESCRIPTION
    "Tagwise reads a Mantis bug tracker's database once a minute, compares the tags of\n\
the user's open bugs with those of every tagged bug and tells, in a small notice,\n\
which other bug resembles theirs and whom to contact about it.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
# The libraries the program links come from dpkg-shlibdeps where it exists;
# the X11 platform plugin is loaded at run time, so no link names it.
find_program(TAGWISE_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(TAGWISE_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
else()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS
        "libqt6core6, libqt6gui6, libqt6widgets6, libqt6dbus6, libqt6network6, libxcb1, qt6-qpa-plugins, libmariadb3, libsodium23")
endif()
include(CPack)
