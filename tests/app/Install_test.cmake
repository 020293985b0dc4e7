# Installs the build into a temporary prefix and checks what landed there.
# Run with -DBUILD_DIR=... -DPREFIX=...
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
foreach(path bin/lectorn share/icons/hicolor/scalable/apps/lectorn.svg share/applications/lectorn.desktop)
  if(NOT EXISTS "${PREFIX}/${path}")
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()
file(READ "${PREFIX}/share/applications/lectorn.desktop" entry)
foreach(line "Exec=lectorn %F" "Icon=lectorn" "MimeType=text/plain;" "text/x-c++src;" "text/x-python;" "application/xslt+xml;" "application/xml-dtd;")
  string(FIND "${entry}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "desktop entry lacks ${line}")
  endif()
endforeach()
# The desktop's menus ignore an entry the validator rejects; hints (such as a
# category that would show the program twice) are faults here too.
find_program(VALIDATOR desktop-file-validate)
if(VALIDATOR)
  execute_process(COMMAND "${VALIDATOR}" "${PREFIX}/share/applications/lectorn.desktop"
                  RESULT_VARIABLE result OUTPUT_VARIABLE report ERROR_VARIABLE report)
  if(NOT result EQUAL 0 OR NOT report STREQUAL "")
    message(FATAL_ERROR "desktop entry does not validate: ${report}")
  endif()
endif()
file(REMOVE_RECURSE "${PREFIX}")
