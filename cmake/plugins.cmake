# kp_add_plugin(NAME SOURCES...): a plug-in library named exactly NAME (no prefix)
# in plugins/, exporting REALPluginMain and nothing else.
set(KP_EXPORTS_MAP ${CMAKE_CURRENT_LIST_DIR}/exports.map)
set(KP_VERSIONINFO_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/versioninfo.rc.in)
set(KP_DESCRIPTION_KpZStream "Gzip streams for the host: ZStream, ZStreamReader, ZStreamWriter")
set(KP_DESCRIPTION_KpStringArray "A growable, sortable string array for the host: StringArray")

function(kp_add_plugin name)
  add_library(${name} MODULE ${ARGN})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${KP_PLUGIN_OUTPUT}
    RUNTIME_OUTPUT_DIRECTORY ${KP_PLUGIN_OUTPUT})
  if(WIN32)
    target_link_options(${name} PRIVATE -static -static-libgcc -static-libstdc++)
    # The version resource: product, file version and copyright.
    set(KP_RC_NAME ${name})
    set(KP_RC_DESCRIPTION "${KP_DESCRIPTION_${name}}")
    configure_file(${KP_VERSIONINFO_TEMPLATE} ${CMAKE_BINARY_DIR}/versioninfo/${name}.rc @ONLY)
    target_sources(${name} PRIVATE ${CMAKE_BINARY_DIR}/versioninfo/${name}.rc)
  else()
    # What the compiler's runtime gives (64-bit division on 32-bit x86) is linked in:
    # a plug-in needs the C library alone.
    target_link_options(${name} PRIVATE -static-libgcc -Wl,--version-script=${KP_EXPORTS_MAP})
    if(NOT KP_SANITIZE)
      target_link_options(${name} PRIVATE -Wl,--no-undefined)
    endif()
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${KP_EXPORTS_MAP})
  endif()
endfunction()

# kp_depends_on_plugins(TARGET): TARGET loads the plug-ins at run time, so they are
# built before it (those this configuration defines).
set(KP_PLUGINS KpZStream KpStringArray)

function(kp_depends_on_plugins target)
  foreach(plugin ${KP_PLUGINS})
    if(TARGET ${plugin})
      add_dependencies(${target} ${plugin})
    endif()
  endforeach()
endfunction()

# zlib, linked statically into the plug-in that uses it.
find_library(KP_ZLIB_STATIC NAMES libz.a REQUIRED)
