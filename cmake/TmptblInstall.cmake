# Install rules: the public headers, both shared libraries, a CMake package,
# so that a consumer's find_package(tmptbl) gives tmptbl::tmptbl and
# tmptbl::KySqlData, and a pkg-config file (tmptbl.pc) for other builds.
include(CMakePackageConfigHelpers)

# The public headers need C++17 (inline variables): the targets say so, and
# a consumer on an older standard is raised to it.
target_compile_features(KySqlData INTERFACE cxx_std_17)
target_compile_features(tmptbl INTERFACE cxx_std_17)

install(TARGETS KySqlData tmptbl
  EXPORT tmptblTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
# KySqlDataText.h (every value to and from text) is the host's too: an
# engine reading or printing values uses it, as the command does.
install(FILES host/include/KySqlData.h host/include/KySqlDataText.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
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

# pkg-config: the way from lib/pkgconfig back to the prefix, written relative.
file(RELATIVE_PATH TMPTBL_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
configure_file(cmake/tmptbl.pc.in ${CMAKE_CURRENT_BINARY_DIR}/tmptbl.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/tmptbl.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
