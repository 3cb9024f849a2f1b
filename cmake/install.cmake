# Install layout: the native program in bin, the man pages in man1 and man5,
# the documentation and the example node (configuration and packets) under
# share/doc/linktrail. The cross-built programs are shipped as they are built.
include(GNUInstallDirs)

if(TARGET linktrail)
  install(TARGETS linktrail RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/doc/linktrail.1
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/doc/linktrail.cfg.5
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man5)
install(FILES
  ${CMAKE_CURRENT_SOURCE_DIR}/README.md
  ${CMAKE_CURRENT_SOURCE_DIR}/doc/formats.md
  ${CMAKE_CURRENT_SOURCE_DIR}/doc/architecture.md
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/examples/linktrail.cfg
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/examples/inbound
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
  FILES_MATCHING PATTERN "*.pkt")
# The example's data directory, empty: the program does not create it.
install(DIRECTORY DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples/data)
