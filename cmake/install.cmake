# `make install` (cmake --install): plughost to bin, the plug-ins to KP_INSTALL_PLUGINDIR,
# the manual, license, notices and changelog to the documentation folder.
install(TARGETS plughost RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS ${KP_PLUGINS}
  LIBRARY DESTINATION ${KP_INSTALL_PLUGINDIR}
  RUNTIME DESTINATION ${KP_INSTALL_PLUGINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/THIRD-PARTY-NOTICES
              ${PROJECT_SOURCE_DIR}/CHANGELOG.md
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Linux plughost carries its C++ runtime, so that a download runs wherever the C
# library is recent enough (the sanitizer runtime needs the shared one).
if(NOT WIN32 AND NOT KP_SANITIZE)
  target_link_options(plughost PRIVATE -static-libstdc++ -static-libgcc)
endif()

# What scripts/dist needs to know of this flavour: the binutils that strip it, how its
# programs are started here, its file suffixes and the archive a download is packed in.
if(WIN32)
  set(KP_DIST_ARCHIVE zip)
else()
  set(KP_DIST_ARCHIVE tar.gz)
endif()
file(WRITE ${CMAKE_BINARY_DIR}/dist.env
  "objcopy='${CMAKE_OBJCOPY}'\n"
  "objdump='${CMAKE_OBJDUMP}'\n"
  "strip='${CMAKE_STRIP}'\n"
  "runner='${CMAKE_CROSSCOMPILING_EMULATOR}'\n"
  "exe='${CMAKE_EXECUTABLE_SUFFIX}'\n"
  "plugin='${CMAKE_SHARED_MODULE_SUFFIX}'\n"
  "packing='${KP_DIST_ARCHIVE}'\n")
