# Each DLL carries the project's version resource, read back with the MinGW tools:
# cmake -DWINDRES=... -DVERSION=1.2.3 -DDLLS="a.dll;b.dll" -P versioninfo.cmake
string(REPLACE "." ", " numeric "${VERSION}")
foreach(dll ${DLLS})
  get_filename_component(name ${dll} NAME_WE)
  execute_process(COMMAND ${WINDRES} -i ${dll} -O rc OUTPUT_VARIABLE rc ERROR_VARIABLE error RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${name}: no version resource (${error})")
  endif()
  foreach(expected
      "FILEVERSION ${numeric}, 0"
      "PRODUCTVERSION ${numeric}, 0"
      "VALUE \"FileVersion\", \"${VERSION}\""
      "VALUE \"ProductVersion\", \"${VERSION}\""
      "VALUE \"ProductName\", \"KpZStream and KpStringArray plug-ins\""
      "VALUE \"OriginalFilename\", \"${name}.dll\""
      "VALUE \"LegalCopyright\", \"Copyright (C) ")
    string(FIND "${rc}" "${expected}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${name}: the version resource lacks ${expected}:\n${rc}")
    endif()
  endforeach()
  message(STATUS "${name}: version ${VERSION}")
endforeach()
