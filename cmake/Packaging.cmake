# cmake --install: the program in bin/, its manual page, its menu launcher in
# share/applications, its AppStream metadata in share/metainfo, its icon, at
# every size the program draws, in the hicolor icon theme, and the licence.
# cpack -G DEB: a Debian package of the same, with its changelog.
if(NOT TARGET tagwise)
    return()
endif()
include(GNUInstallDirs)
# Installing and packaging take what the build made: `make install` and cpack
# would otherwise build every target first, tests and benchmarks included.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
# Folders as Debian wants them, whatever the builder's umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# TAGWISE_APP_ID (CMakeLists.txt), the desktop's name for the program, names
# the launcher and the AppStream component.
set(TAGWISE_UPSTREAM_CONTACT "The Tagwise developers <tagwise@tagwise.example.org>")
set(TAGWISE_MAINTAINER ${TAGWISE_UPSTREAM_CONTACT}
    CACHE STRING "Maintainer of the Debian package (name <address>)")
set(TAGWISE_DEBIAN_REVISION 1)
set(resources ${CMAKE_SOURCE_DIR}/resources)
set(package_dir ${CMAKE_BINARY_DIR}/package)
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/tagwise)

install(TARGETS tagwise RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${resources}/${TAGWISE_APP_ID}.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${resources}/${TAGWISE_APP_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The icon files are drawn by the program's own artwork code, so they never
# drift from what the tray and the windows show.
add_executable(tagwise_icon_files ${resources}/IconFiles.cpp)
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

# project() gives the version to --version and the manual page; two files
# repeat it by hand, the newest changelog entry and the newest AppStream
# release. A release that forgets one stops here.
file(STRINGS ${resources}/debian/changelog changelog_head LIMIT_COUNT 1)
set(debian_version ${PROJECT_VERSION}-${TAGWISE_DEBIAN_REVISION})
if(NOT changelog_head MATCHES "^tagwise \\(${debian_version}\\) ")
    message(FATAL_ERROR "resources/debian/changelog: the newest entry is not ${debian_version}")
endif()
file(READ ${resources}/${TAGWISE_APP_ID}.metainfo.xml metainfo)
if(NOT metainfo MATCHES "<releases>[ \t\r\n]*<release version=\"${PROJECT_VERSION}\"")
    message(FATAL_ERROR "${TAGWISE_APP_ID}.metainfo.xml: the newest release is not ${PROJECT_VERSION}")
endif()
# That entry's date stamps the manual page, so the same sources make the
# same page.
file(STRINGS ${resources}/debian/changelog changelog_dates REGEX "^ -- .*  ")
list(GET changelog_dates 0 changelog_date)
string(REGEX REPLACE "^ -- .*  " "" changelog_date "${changelog_date}")
execute_process(COMMAND date -u -d "${changelog_date}" +%s
    OUTPUT_VARIABLE release_epoch OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE date_status)
if(NOT date_status EQUAL 0)
    message(FATAL_ERROR "resources/debian/changelog: unreadable date \"${changelog_date}\"")
endif()

# The manual page, tagwise(1), from its scdoc source; gzipped, as man finds
# it and as Debian ships it.
find_program(TAGWISE_GZIP gzip REQUIRED)
find_program(TAGWISE_SCDOC scdoc)
if(TAGWISE_SCDOC)
    configure_file(${resources}/tagwise.1.scd ${package_dir}/tagwise.1.scd @ONLY)
    add_custom_command(OUTPUT ${package_dir}/tagwise.1.gz
        COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${release_epoch}
            sh -c "'${TAGWISE_SCDOC}' < tagwise.1.scd > tagwise.1"
        COMMAND sh -c "'${TAGWISE_GZIP}' -9n -c tagwise.1 > tagwise.1.gz"
        DEPENDS ${package_dir}/tagwise.1.scd
        WORKING_DIRECTORY ${package_dir}
        COMMENT "Writing the manual page tagwise(1)"
        VERBATIM)
    add_custom_target(tagwise_manual ALL DEPENDS ${package_dir}/tagwise.1.gz)
    install(FILES ${package_dir}/tagwise.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
    message(WARNING "scdoc is missing: no manual page (scripts/install-deps installs scdoc)")
endif()

# The licence in Debian's machine-readable copyright format, made from LICENSE:
# its notice's holders and years, and its text as the Expat licence (Debian's
# name for this MIT text).
file(STRINGS ${CMAKE_SOURCE_DIR}/LICENSE license_lines)
set(TAGWISE_COPYRIGHT)
set(TAGWISE_LICENSE_TEXT)
set(in_text OFF)
foreach(line IN LISTS license_lines)
    if(line MATCHES "^Copyright \\(c\\) (.+)$")
        set(TAGWISE_COPYRIGHT ${CMAKE_MATCH_1})
    elseif(line MATCHES "^Permission ")
        set(in_text ON)
    endif()
    if(in_text)
        if(line STREQUAL "")
            string(APPEND TAGWISE_LICENSE_TEXT " .\n")
        else()
            string(APPEND TAGWISE_LICENSE_TEXT " ${line}\n")
        endif()
    endif()
endforeach()
if(NOT TAGWISE_COPYRIGHT OR NOT TAGWISE_LICENSE_TEXT)
    message(FATAL_ERROR "LICENSE: no copyright notice or no licence text")
endif()
string(STRIP "${TAGWISE_LICENSE_TEXT}" TAGWISE_LICENSE_TEXT)
string(PREPEND TAGWISE_LICENSE_TEXT " ")
configure_file(${resources}/debian/copyright.in ${package_dir}/copyright @ONLY)
install(FILES ${package_dir}/copyright DESTINATION ${doc_dir})

# The Debian changelog belongs in the package only, gzipped without a name
# or time stamp.
add_custom_command(OUTPUT ${package_dir}/changelog.Debian.gz
    COMMAND sh -c "'${TAGWISE_GZIP}' -9n -c '${resources}/debian/changelog' > changelog.Debian.gz"
    DEPENDS ${resources}/debian/changelog
    WORKING_DIRECTORY ${package_dir}
    COMMENT "Compressing the Debian changelog"
    VERBATIM)
add_custom_target(tagwise_debian_changelog ALL DEPENDS ${package_dir}/changelog.Debian.gz)
install(FILES ${package_dir}/changelog.Debian.gz DESTINATION ${doc_dir}
    COMPONENT debian EXCLUDE_FROM_ALL)
# What lintian is told not to expect of a package from outside the archive.
install(FILES ${resources}/debian/lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME tagwise
    COMPONENT debian EXCLUDE_FROM_ALL)

set(CPACK_PACKAGE_NAME tagwise)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${TAGWISE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Tray program that points Mantis users to bugs resembling theirs")
# Lines of at most 80 characters, with the leading space of the control file.
set(CPACK_PACKAGE_DESCRIPTION
    "Tagwise reads a Mantis bug tracker's database once a minute, compares\n\
the tags of the user's open bugs with those of every tagged bug and\n\
tells, in a small notice, which other bug resembles theirs and whom to\n\
contact about it.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
# Everything that plain install puts in place, and the package's changelog.
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${CMAKE_BINARY_DIR};${PROJECT_NAME};ALL;/"
    "${CMAKE_BINARY_DIR};${PROJECT_NAME};debian;/")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${TAGWISE_DEBIAN_REVISION})
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
# Control files 0644 (md5sums, conffiles) and 0755 (scripts), as dpkg makes them.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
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
# Qt's own translations, so that the standard buttons read in the user's language.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
include(CPack)
