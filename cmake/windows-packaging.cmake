# The Windows packages, made by the Windows build's package target:
#   cmake --build build-win --target package
# gives, in build-win/,
#   pocorin-<version>-win64-setup.exe     the per-user installer, made by
#                                         makensis (package nsis) from
#                                         packaging/windows/installer.nsi;
#   pocorin-<version>-win64-portable.zip  pocorin.exe alone, for running
#                                         without installing.
# CPack stays out of this build: its NSIS template installs for all users
# (administrator rights, a 32-bit stub), and the archive needs no more than
# cmake -E tar.

set(POCORIN_PUBLISHER "Pocorin developers")
set(POCORIN_SETUP "${CMAKE_BINARY_DIR}/pocorin-${PROJECT_VERSION}-win64-setup.exe")
set(POCORIN_PORTABLE_ZIP "${CMAKE_BINARY_DIR}/pocorin-${PROJECT_VERSION}-win64-portable.zip")
set(POCORIN_WINDOWS_PACKAGING "${CMAKE_SOURCE_DIR}/packaging/windows")

# Windows version blocks take four numbers.
set(POCORIN_VERSION4 "${PROJECT_VERSION_MAJOR}")
foreach(component MINOR PATCH TWEAK)
  if("${PROJECT_VERSION_${component}}" STREQUAL "")
    string(APPEND POCORIN_VERSION4 ".0")
  else()
    string(APPEND POCORIN_VERSION4 ".${PROJECT_VERSION_${component}}")
  endif()
endforeach()

# Packed from the executable's folder, so that the archive holds no folder.
add_custom_command(OUTPUT "${POCORIN_PORTABLE_ZIP}"
  COMMAND "${CMAKE_COMMAND}" -E rm -f "${POCORIN_PORTABLE_ZIP}"
  COMMAND "${CMAKE_COMMAND}" -E tar cf "${POCORIN_PORTABLE_ZIP}" --format=zip -- "$<TARGET_FILE_NAME:pocorin>"
  WORKING_DIRECTORY "$<TARGET_FILE_DIR:pocorin>"
  DEPENDS pocorin
  COMMENT "Packing ${POCORIN_PORTABLE_ZIP}"
  VERBATIM)

find_program(POCORIN_MAKENSIS makensis)
if(POCORIN_MAKENSIS)
  add_custom_command(OUTPUT "${POCORIN_SETUP}"
    COMMAND "${POCORIN_MAKENSIS}" -V2 -WX
      "-DVERSION=${PROJECT_VERSION}" "-DVERSION4=${POCORIN_VERSION4}" "-DPUBLISHER=${POCORIN_PUBLISHER}"
      "-DEXE=$<TARGET_FILE:pocorin>" "-DICON=${POCORIN_WINDOWS_PACKAGING}/pocorin.ico"
      "-DOUTFILE=${POCORIN_SETUP}" "${POCORIN_WINDOWS_PACKAGING}/installer.nsi"
    DEPENDS pocorin "${POCORIN_WINDOWS_PACKAGING}/installer.nsi" "${POCORIN_WINDOWS_PACKAGING}/pocorin.ico"
    COMMENT "Building ${POCORIN_SETUP}"
    VERBATIM)
else()
  add_custom_command(OUTPUT "${POCORIN_SETUP}"
    COMMAND "${CMAKE_COMMAND}" -E echo "makensis not found: install Debian's nsis, then configure this build again"
    COMMAND "${CMAKE_COMMAND}" -E false
    VERBATIM)
endif()

add_custom_target(package DEPENDS "${POCORIN_SETUP}" "${POCORIN_PORTABLE_ZIP}")
