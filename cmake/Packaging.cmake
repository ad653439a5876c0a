# The packages, made by CPack from the install rules (cmake/Install.cmake): on Linux a .deb
# with the Qt dialog and sortiebook-cli; from the mingw-w64 builds an NSIS installer and a
# portable .zip of the two Windows programs. scripts/package makes every one.

# The newest entries of the changelog and of the AppStream releases name this version.
foreach(file changelog org.sortiebook.Sortiebook.metainfo.xml)
  file(READ ${PROJECT_SOURCE_DIR}/packaging/${file} text)
  if(NOT text MATCHES "(sortiebook \\(|<release version=\")([0-9.]+)")
    message(FATAL_ERROR "packaging/${file}: no version found")
  endif()
  if(NOT CMAKE_MATCH_2 STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "packaging/${file} starts at ${CMAKE_MATCH_2}, the project is at "
                        "${PROJECT_VERSION}: add an entry for ${PROJECT_VERSION}")
  endif()
endforeach()

set(CPACK_PACKAGE_NAME sortiebook)
set(CPACK_PACKAGE_VENDOR Sortiebook)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Sortiebook maintainers <maintainers@users.noreply.c-seed-ba447820.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "pilot's missions from a flight simulator server's event log")
set(CPACK_PACKAGE_DESCRIPTION "\
Sortiebook is a logbook for the pilots of a multiplayer combat flight
simulator. It reads the event log the simulator's server writes, lists every
pilot who ever took a seat, and for the chosen pilot lists one line per
mission flown: date, mission, start and end time, elapsed time, aircraft and
outcome, for cooperative and dogfight missions.

The package holds the dialog (sortiebook) and the command-line program
(sortiebook-cli), which gives the same reports as text, CSV or JSON.")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
set(CPACK_VERBATIM_VARIABLES ON)

if(WIN32)
  # The installer is as wide as the programs it holds, so the 64-bit one runs where no
  # 32-bit program can (wine64 without 32-bit support, as in scripts/test-packages).
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(arch win64)
    set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
    set(CPACK_NSIS_DEFINES "  Target amd64-unicode")
  else()
    set(arch win32)
    set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES")
    set(CPACK_NSIS_DEFINES "  Target x86-unicode")
  endif()
  set(CPACK_GENERATOR NSIS ZIP)
  set(CPACK_PACKAGE_FILE_NAME sortiebook-${PROJECT_VERSION}-${arch})
  set(CPACK_PACKAGE_INSTALL_DIRECTORY Sortiebook)
  set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Sortiebook)
  set(CPACK_NSIS_PACKAGE_NAME Sortiebook)
  set(CPACK_NSIS_DISPLAY_NAME Sortiebook)
  # The programs are at the top of the folder, not in bin\.
  set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
  set(CPACK_PACKAGE_EXECUTABLES sortiebook Sortiebook)
  set(CPACK_NSIS_INSTALLED_ICON_NAME sortiebook.exe)
  set(CPACK_NSIS_MUI_ICON ${PROJECT_BINARY_DIR}/app/win32/sortiebook.ico)
  set(CPACK_NSIS_MUI_UNIICON ${PROJECT_BINARY_DIR}/app/win32/sortiebook.ico)
  set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
  # Explorer's "Open with" offers Sortiebook for server logs (.lst).
  set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS "
  WriteRegStr SHCTX 'Software\\Classes\\Applications\\sortiebook.exe' 'FriendlyAppName' 'Sortiebook'
  WriteRegStr SHCTX 'Software\\Classes\\Applications\\sortiebook.exe\\SupportedTypes' '.lst' ''
  WriteRegStr SHCTX 'Software\\Classes\\Applications\\sortiebook.exe\\shell\\open\\command' '' '\"$INSTDIR\\sortiebook.exe\" \"%1\"'
  WriteRegStr SHCTX 'Software\\Classes\\.lst\\OpenWithList\\sortiebook.exe' '' ''")
  set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS "
  DeleteRegKey SHCTX 'Software\\Classes\\Applications\\sortiebook.exe'
  DeleteRegKey SHCTX 'Software\\Classes\\.lst\\OpenWithList\\sortiebook.exe'
  DeleteRegKey /ifempty SHCTX 'Software\\Classes\\.lst\\OpenWithList'
  DeleteRegKey /ifempty SHCTX 'Software\\Classes\\.lst'")
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # Depends: from the libraries the programs link, by dpkg-shlibdeps.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

include(CPack)
