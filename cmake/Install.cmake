# What `cmake --install` puts where. On Linux, in the GNUInstallDirs layout: the programs,
# the event log's MIME type, sortiebook-cli's shell completions, the desktop entry, the
# AppStream description, the icon in the hicolor sizes (drawn from the same drawing as the
# Windows icon), a manual page for each program, and the copyright and changelog. On
# Windows: the two programs side by side at the top of the folder.
include(GNUInstallDirs)

# Whatever the umask, directories made by the installation are 755.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

if(WIN32)
  install(TARGETS sortiebook-cli RUNTIME DESTINATION .)
  if(TARGET sortiebook)
    install(TARGETS sortiebook RUNTIME DESTINATION .)
  endif()
  return()
endif()

set(SORTIEBOOK_APP_ID org.sortiebook.Sortiebook)
set(packaging ${PROJECT_SOURCE_DIR}/packaging)
set(made ${PROJECT_BINARY_DIR}/packaging)
# Whichever parts are built (no Qt, no help2man: the command-line program alone), the files
# made for the installation have their folder.
file(MAKE_DIRECTORY ${made})
set(docdir ${CMAKE_INSTALL_DATAROOTDIR}/doc/sortiebook)
find_program(SORTIEBOOK_GZIP gzip REQUIRED)
set(made_files)

# Manual pages and the changelog go compressed, as Debian's policy asks; -n keeps the
# output the same from one build to the next.
function(sortiebook_gzip input output)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${SORTIEBOOK_GZIP} -9 -n -c ${input} > ${output}
    DEPENDS ${input}
    VERBATIM)
endfunction()

install(TARGETS sortiebook-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# sortiebook-cli's manual page, from its own --help and --version, reshaped for help2man by
# packaging/sortiebook-cli-help2man.awk. A build without it (help2man not found, or its
# cache entry SORTIEBOOK_HELP2MAN set to OFF) has no manual page of sortiebook-cli.
find_program(SORTIEBOOK_HELP2MAN help2man)
if(SORTIEBOOK_HELP2MAN AND NOT CMAKE_CROSSCOMPILING)
  set(wrapper ${made}/sortiebook-cli-for-help2man)
  set(reshape ${packaging}/sortiebook-cli-help2man.awk)
  file(GENERATE OUTPUT ${wrapper}
    CONTENT "#!/bin/sh
# sortiebook-cli, with its help as help2man reads it.
\"$<TARGET_FILE:sortiebook-cli>\" \"$@\" | awk -f \"${reshape}\"
"
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                     WORLD_READ WORLD_EXECUTE)
  add_custom_command(
    OUTPUT ${made}/sortiebook-cli.1
    COMMAND ${SORTIEBOOK_HELP2MAN} --no-info --section=1
            "--name=reports a pilot's missions from a flight simulator server's event log"
            --include=${packaging}/sortiebook-cli.h2m --output=${made}/sortiebook-cli.1
            ${wrapper}
    DEPENDS sortiebook-cli ${wrapper} ${reshape} ${packaging}/sortiebook-cli.h2m
    COMMENT "Writing the manual page of sortiebook-cli"
    VERBATIM)
  sortiebook_gzip(${made}/sortiebook-cli.1 ${made}/sortiebook-cli.1.gz)
  list(APPEND made_files ${made}/sortiebook-cli.1.gz)
  install(FILES ${made}/sortiebook-cli.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
elseif(NOT CMAKE_CROSSCOMPILING)
  message(STATUS "help2man not found or off: sortiebook-cli's manual page is not made (scripts/setup installs it)")
endif()

# The event log's MIME type (*.lst, or a mission's start on the first line), which the
# desktop entry claims; dpkg's trigger of shared-mime-info brings the database up to date.
install(FILES ${packaging}/sortiebook-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME sortiebook.xml)

# sortiebook-cli's completions for bash, zsh and fish, where each shell looks for them.
set(completions ${packaging}/completions)
install(FILES ${completions}/sortiebook-cli.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME sortiebook-cli)
install(FILES ${completions}/_sortiebook-cli DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
install(FILES ${completions}/sortiebook-cli.fish
        DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)

if(TARGET sortiebook)
  install(TARGETS sortiebook RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

  configure_file(${packaging}/sortiebook.1.in ${made}/sortiebook.1 @ONLY)
  sortiebook_gzip(${made}/sortiebook.1 ${made}/sortiebook.1.gz)
  list(APPEND made_files ${made}/sortiebook.1.gz)
  install(FILES ${made}/sortiebook.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

  install(FILES ${packaging}/${SORTIEBOOK_APP_ID}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${packaging}/${SORTIEBOOK_APP_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

  # The icon theme's sizes, each drawn at its own size.
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  foreach(size 16 24 32 48 64 128 256)
    set(png ${made}/icons/${size}/sortiebook.png)
    add_custom_command(
      OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${made}/icons/${size}
      COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/tools/make_app_icon.py
              ${PROJECT_SOURCE_DIR}/res/app-icon.txt --png ${size} ${png}
      DEPENDS ${PROJECT_SOURCE_DIR}/tools/make_app_icon.py ${PROJECT_SOURCE_DIR}/res/app-icon.txt
      COMMENT "Drawing the ${size} px application icon"
      VERBATIM)
    list(APPEND made_files ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
endif()

sortiebook_gzip(${packaging}/changelog ${made}/changelog.gz)
list(APPEND made_files ${made}/changelog.gz)
install(FILES ${packaging}/copyright ${made}/changelog.gz DESTINATION ${docdir})

add_custom_target(sortiebook_install_files ALL DEPENDS ${made_files})
