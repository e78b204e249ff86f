# Install rules: the public headers, both shared libraries and a CMake package,
# so that a consumer's find_package(tmptbl) gives tmptbl::tmptbl and
# tmptbl::KySqlData.
include(CMakePackageConfigHelpers)

install(TARGETS KySqlData tmptbl
  EXPORT tmptblTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES host/include/KySqlData.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
# The stand-in's test controls serve tests only: they go into a folder (and an
# install component) of their own, so that an engine's include path holds
# nothing but what it builds against. A test adds the folder to its path.
install(FILES host/include/KySqlDataTesting.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/kysqldata-testing
  COMPONENT testing)
install(DIRECTORY include/tmptbl DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

install(EXPORT tmptblTargets
  NAMESPACE tmptbl::
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/tmptbl)
configure_package_config_file(cmake/tmptblConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/tmptblConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/tmptbl)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/tmptblConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES
  ${CMAKE_CURRENT_BINARY_DIR}/tmptblConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/tmptblConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/tmptbl)
