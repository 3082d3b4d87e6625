# Install rules and the Debian packages. Everything the programs read at run time is compiled in
# as Qt resources (artwork, licences, body-map assets, translations), so the installed programs
# work from any prefix; only the desktop integration files and the service unit are installed
# beside them. `cmake --install build --prefix DIR`; scripts/package.sh makes the .deb files.
include(GNUInstallDirs)
# Installing builds nothing: scripts/package.sh builds the installed programs, not every test.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CUTIVO_APP_ID app.cutivo.Cutivo)
set(CUTIVO_RELEASE_DATE 2026-12-15 CACHE STRING "Date of this release (metainfo)")
set(packaging_dir ${PROJECT_SOURCE_DIR}/packaging)

# The application and its command-line tools: package "cutivo".
foreach(program cutivo cutivo-store molematch nevalo-phone)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT cutivo)
  endif()
endforeach()
install(FILES ${packaging_dir}/linux/${CUTIVO_APP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT cutivo)
configure_file(${packaging_dir}/linux/${CUTIVO_APP_ID}.metainfo.xml.in
  ${PROJECT_BINARY_DIR}/packaging/${CUTIVO_APP_ID}.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/packaging/${CUTIVO_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT cutivo)
foreach(size 16 24 32 48 64 128 256 512)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/ui/icons/app-icon-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
    RENAME ${CUTIVO_APP_ID}.png COMPONENT cutivo)
endforeach()

# The reference platform as a system service: package "cutivo-platform".
if(TARGET cutivo-platform)
  install(TARGETS cutivo-platform RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT platform)
  set(CUTIVO_PLATFORM_DEFAULTS ${CMAKE_INSTALL_FULL_SYSCONFDIR}/default/cutivo-platform)
  configure_file(${packaging_dir}/linux/cutivo-platform.service.in
    ${PROJECT_BINARY_DIR}/packaging/cutivo-platform.service @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/packaging/cutivo-platform.service
    DESTINATION ${CMAKE_INSTALL_PREFIX}/lib/systemd/system COMPONENT platform)
  install(FILES ${packaging_dir}/linux/cutivo-platform.default
    DESTINATION ${CMAKE_INSTALL_FULL_SYSCONFDIR}/default RENAME cutivo-platform COMPONENT platform)
endif()

# Debian packages, one per component; library dependencies come from dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME cutivo)
set(CPACK_PACKAGE_VENDOR Cutivo)
set(CPACK_PACKAGE_CONTACT "Cutivo <support@cutivo.app>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL cutivo platform)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://cutivo.app/)
set(CPACK_DEBIAN_CUTIVO_PACKAGE_NAME cutivo)
set(CPACK_COMPONENT_CUTIVO_DESCRIPTION
  "Mole mapping and patient records for dermatology practices\n\
Cutivo keeps a practice's patient records in an encrypted local store that works offline and\n\
stays in step with the practice's platform: moles on a 2D and 3D body map, checkups with\n\
clinical and dermoscopic images, total-body photographs, diagnoses and referrals.")
# Plugins and services the program loads at run time, which dpkg-shlibdeps cannot see.
set(CPACK_DEBIAN_CUTIVO_PACKAGE_DEPENDS "qt6-image-formats-plugins")
set(CPACK_DEBIAN_CUTIVO_PACKAGE_RECOMMENDS "gnome-keyring, avahi-daemon, qt6-translations-l10n")
set(CPACK_DEBIAN_PLATFORM_PACKAGE_NAME cutivo-platform)
set(CPACK_COMPONENT_PLATFORM_DESCRIPTION
  "Reference platform server for Cutivo\n\
The platform the Cutivo application signs in to and syncs with, as a systemd service\n\
(cutivo-platform.service, off until enabled) running as its own unprivileged user with its\n\
data under /var/lib/cutivo-platform.")
set(CPACK_DEBIAN_PLATFORM_PACKAGE_DEPENDS "passwd")
set(CPACK_DEBIAN_PLATFORM_PACKAGE_CONTROL_EXTRA
  ${packaging_dir}/debian/platform/postinst
  ${packaging_dir}/debian/platform/prerm
  ${packaging_dir}/debian/platform/postrm
  ${packaging_dir}/debian/platform/conffiles)
set(CPACK_DEBIAN_PLATFORM_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
