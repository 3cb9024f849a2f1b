# Install layout: the native program and the copy hook in bin, the man pages
# in man1 and man5, the documentation, the licence, the example node
# (configuration and packets) and the hook lines for binkd and crashmail under
# share/doc/linktrail, the sample node configuration in the Debian FidoNet
# layout under share/linktrail (the Debian package makes the node's own file
# from it once), the systemd units and the logrotate file where systemd and
# logrotate look for them. The Debian package (debian/) is this layout with
# the prefix /usr. The cross-built programs are shipped as they are built.
include(GNUInstallDirs)

set(LINKTRAIL_SYSTEMD_UNITDIR "${CMAKE_INSTALL_PREFIX}/lib/systemd/system"
  CACHE PATH "Where the systemd units are installed")
set(LINKTRAIL_LOGROTATE_DIR "/etc/logrotate.d"
  CACHE PATH "Where the logrotate file is installed (logrotate reads only /etc/logrotate.d)")

if(TARGET linktrail)
  install(TARGETS linktrail RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(PROGRAMS ${CMAKE_CURRENT_SOURCE_DIR}/packaging/linktrail-copy
  DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/doc/linktrail.1
  ${CMAKE_CURRENT_SOURCE_DIR}/doc/linktrail-copy.1
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/doc/linktrail.cfg.5
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man5)
install(FILES
  ${CMAKE_CURRENT_SOURCE_DIR}/README.md
  ${CMAKE_CURRENT_SOURCE_DIR}/doc/formats.md
  ${CMAKE_CURRENT_SOURCE_DIR}/doc/architecture.md
  ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/packaging/linktrail.cfg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/linktrail)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/examples/linktrail.cfg
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/examples/inbound
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
  FILES_MATCHING PATTERN "*.pkt")
# The example's data directory, empty: the program does not create it.
install(DIRECTORY DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples/data)

# The units and the hook lines name the programs where this tree installs
# them; the services share one hardening block.
file(READ ${CMAKE_CURRENT_SOURCE_DIR}/packaging/systemd/hardening.conf LINKTRAIL_HARDENING)
string(STRIP "${LINKTRAIL_HARDENING}" LINKTRAIL_HARDENING)
set(LINKTRAIL_BINDIR ${CMAKE_INSTALL_FULL_BINDIR})
foreach(hook binkd-hook.cfg crashmail-hook.prefs)
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/packaging/hooks/${hook}.in
    ${CMAKE_CURRENT_BINARY_DIR}/hooks/${hook} @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/hooks/${hook}
    DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
endforeach()
foreach(service linktrail linktrail-nightly linktrail-page)
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/packaging/systemd/${service}.service.in
    ${CMAKE_CURRENT_BINARY_DIR}/systemd/${service}.service @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/systemd/${service}.service
    ${CMAKE_CURRENT_SOURCE_DIR}/packaging/systemd/${service}.timer
    DESTINATION ${LINKTRAIL_SYSTEMD_UNITDIR})
endforeach()
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/packaging/linktrail.logrotate
  DESTINATION ${LINKTRAIL_LOGROTATE_DIR} RENAME linktrail)
