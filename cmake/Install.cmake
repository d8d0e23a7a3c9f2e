# Installed like the desktop's other picture programs: program, help, menu entry,
# collection file type, icon and software-centre metadata; cpack makes a .deb of it.
include(GNUInstallDirs)

set(KALMORA_APP_ID org.kalmora.Kalmora)
set(KALMORA_MAINTAINER "Kalmora developers <kalmora-developers@example.org>")
set(_data ${PROJECT_SOURCE_DIR}/data)

install(PROGRAMS $<TARGET_FILE:kalmora> DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME kalmora)
install(PROGRAMS $<TARGET_FILE:kalmora_cli> DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/help/ DESTINATION ${CMAKE_INSTALL_DATADIR}/kalmora/Help)
install(FILES ${_data}/${KALMORA_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_data}/${KALMORA_APP_ID}.mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME ${KALMORA_APP_ID}.xml)
configure_file(${_data}/${KALMORA_APP_ID}.metainfo.xml ${CMAKE_BINARY_DIR}/${KALMORA_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/${KALMORA_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# Debian wants the terms and a change log beside every package's documentation.
install(FILES ${_data}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kalmora)
string(TIMESTAMP KALMORA_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${_data}/changelog.in ${CMAKE_BINARY_DIR}/changelog @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/changelog.gz
                   COMMAND gzip -9n -c ${CMAKE_BINARY_DIR}/changelog > ${CMAKE_BINARY_DIR}/changelog.gz
                   DEPENDS ${CMAKE_BINARY_DIR}/changelog VERBATIM)
add_custom_target(kalmora_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kalmora)
install(FILES ${_data}/icons/kalmora.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${KALMORA_APP_ID}.svg)
foreach(size 16 24 32 48 64 128 256 512)
  install(FILES ${_data}/icons/${size}x${size}/kalmora.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ${KALMORA_APP_ID}.png)
endforeach()

set(CPACK_PACKAGE_NAME kalmora)
set(CPACK_PACKAGE_VENDOR "Kalmora")
set(CPACK_PACKAGE_CONTACT "${KALMORA_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Browse pictures and keep them in collections")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Kalmora shows the pictures on local and network drives as a list, one at a
time or as pages of thumbnails, and keeps the ones that matter in collections:
plain text documents of named categories that check each picture by size and
CRC. Pictures can be tagged, copied, moved, renamed, put in the trash and
searched for duplicates; kalmora-cli checks and relinks collections from a
shell.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
# Library packages (libheif, libde265, dav1d, libjxl, LibRaw, Little CMS, libwebp) come from the linked
# libraries; the platform and image plugins (TIFF among them) are loaded at run time, so
# no tool can see them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-image-formats-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "adwaita-icon-theme, hicolor-icon-theme")
include(CPack)
