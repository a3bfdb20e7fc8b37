# SPDX-License-Identifier: MIT
# What an installation holds beyond the programs and their manual pages (see console_program), and
# the packages made of it, each the same bytes on every build of a commit (see SourceDate.cmake):
#
#   cmake --build --preset release --target package    # Linux: build/release/*.deb
#   cmake --workflow --preset arm64-package            # arm64 Linux: build/arm64-package/*.deb
#   cmake --workflow --preset windows-package          # Windows: build/windows-package/*.zip
#   cmake --workflow --preset web-package              # the page: build/web/*.zip
#
# The .deb holds the programs and the launcher cp866run in /usr/bin, the manual pages, and in
# /usr/share/doc/<package>/ the licence in Debian's machine-readable copyright format, the Debian
# changelog made from CHANGELOG.md, and a README for the package's user (user-guide.md: how to run
# the programs through cp866run, what to type; it links to nothing, the developers' README.md and
# doc/ staying in the sources); its lintian overrides give the reasons for the two tags lintian
# shows (static programs, no Debian bug to close). Those Debian files are installed only where
# CONSOLE_DEBIAN_PACKAGE is on, by default on Linux where dpkg-deb is found; elsewhere the installation has the plain LICENSE beside the
# README, and cpack makes a .tar.gz. The .zip is for Windows users: the three .exe, LICENSE.txt
# and README.txt (a user's guide, not the developers' README), as text with CR LF line ends, in one
# folder. The page's .zip is its folder of static files (see web/CMakeLists.txt), its licence and
# xterm.js's among them.
include(GNUInstallDirs)

set(debian_default OFF)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  find_program(DPKG_DEB_PROGRAM dpkg-deb)
  if(DPKG_DEB_PROGRAM)
    set(debian_default ON)
  endif()
endif()
option(CONSOLE_DEBIAN_PACKAGE
  "Install Debian's files (copyright, changelog.Debian.gz, lintian overrides) and package a .deb"
  ${debian_default})

# A Debian package name takes no underscore.
set(CONSOLE_PACKAGE_NAME console-programs)
set(CPACK_PACKAGE_NAME "${CONSOLE_PACKAGE_NAME}")
set(CPACK_PACKAGE_VENDOR "console_programs maintainers")
set(CPACK_PACKAGE_CONTACT "maintainers <maintainers@users.noreply.c-seed-337a8d82.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "interactive console programs with Russian messages")
# Debian shows the description in lines of at most 80 characters.
set(CPACK_PACKAGE_DESCRIPTION [=[
Three small programs for a Russian text console. Each takes its data typed
in or from a built-in generator that gives the same values on every run:
 - oddfirst moves the odd values of every row of a matrix of 8-bit numbers
   before its even values;
 - ascsort sorts ten integers into ascending order;
 - palinum counts the palindromic numbers among ten integers.
They write CP866 text with CR LF line ends; the launcher cp866run, in the
package too, shows it at a UTF-8 terminal: cp866run palinum.]=])
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")

# The modes in the packages: fixed, whatever the umask (see package_modes.cmake).
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
set(CPACK_PRE_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/package_modes.cmake")

# configure_packaging_file(<template> <output> [CRLF]): a file of packaging/ with its SPDX line
# (which is for the sources, not for the file installed) left out and @VARIABLES@ filled in.
function(configure_packaging_file template output)
  set(template "${PROJECT_SOURCE_DIR}/packaging/${template}")
  set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${template}")
  file(READ "${template}" content)
  string(REGEX REPLACE "^[^\n]*SPDX-License-Identifier[^\n]*\n" "" content "${content}")
  set(style UNIX)
  if(ARGN STREQUAL "CRLF")
    set(style CRLF)
  endif()
  file(CONFIGURE OUTPUT "${output}" CONTENT "${content}" @ONLY NEWLINE_STYLE ${style})
endfunction()

set(packaging_dir "${PROJECT_BINARY_DIR}/packaging")
if(WIN32)
  configure_file(LICENSE "${packaging_dir}/LICENSE.txt" @ONLY NEWLINE_STYLE CRLF)
  configure_packaging_file(windows-guide.txt "${packaging_dir}/README.txt" CRLF)
  install(FILES "${packaging_dir}/LICENSE.txt" "${packaging_dir}/README.txt" DESTINATION .)
elseif(EMSCRIPTEN)
  # Nothing beyond the page's own files.
elseif(NOT CONSOLE_DEBIAN_PACKAGE)
  set(CONSOLE_LICENSE_FILE LICENSE)
  configure_packaging_file(user-guide.md "${packaging_dir}/README.md")
  install(FILES LICENSE "${packaging_dir}/README.md"
          DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/doc/${CONSOLE_PACKAGE_NAME}")
else()
  set(doc_dir "${CMAKE_INSTALL_DATAROOTDIR}/doc/${CONSOLE_PACKAGE_NAME}")
  set(CONSOLE_LICENSE_FILE copyright)
  configure_packaging_file(user-guide.md "${packaging_dir}/README.md")
  # Debian's copyright format: the licence text indented one column, its empty lines as " .".
  file(STRINGS LICENSE license_lines)
  list(FILTER license_lines EXCLUDE REGEX "^(MIT License|Copyright .*)$")
  set(CONSOLE_LICENSE_TEXT "")
  set(started FALSE)
  foreach(line IN LISTS license_lines)
    if(line STREQUAL "" AND NOT started)
      continue()
    endif()
    set(started TRUE)
    if(line STREQUAL "")
      set(line ".")
    endif()
    string(APPEND CONSOLE_LICENSE_TEXT " ${line}\n")
  endforeach()
  string(STRIP "${CONSOLE_LICENSE_TEXT}" CONSOLE_LICENSE_TEXT)
  string(PREPEND CONSOLE_LICENSE_TEXT " ")
  configure_packaging_file(copyright.in "${packaging_dir}/copyright")
  configure_packaging_file(lintian-overrides "${packaging_dir}/lintian-overrides")

  find_program(GZIP_PROGRAM gzip REQUIRED)
  # The Debian changelog, remade when CHANGELOG.md or the commit's time changes, and gzipped as
  # policy asks (-n: no name or time in the file).
  set(CONSOLE_DEBIAN_REVISION 1)
  set(changelog "${packaging_dir}/changelog.Debian")
  add_custom_command(OUTPUT "${changelog}.gz"
    COMMAND "${CMAKE_COMMAND}" "-DCHANGELOG=${PROJECT_SOURCE_DIR}/CHANGELOG.md"
      "-DOUTPUT=${changelog}" "-DPACKAGE=${CONSOLE_PACKAGE_NAME}"
      "-DREVISION=${CONSOLE_DEBIAN_REVISION}" "-DMAINTAINER=${CPACK_PACKAGE_CONTACT}"
      "-DSOURCE_DATE_EPOCH=${CONSOLE_SOURCE_DATE_EPOCH}"
      -P "${PROJECT_SOURCE_DIR}/cmake/debian_changelog.cmake"
    COMMAND "${GZIP_PROGRAM}" -9nf "${changelog}"
    DEPENDS "${PROJECT_SOURCE_DIR}/CHANGELOG.md" "${PROJECT_SOURCE_DIR}/cmake/debian_changelog.cmake"
    VERBATIM)
  add_custom_target(debian_changelog ALL DEPENDS "${changelog}.gz")

  install(FILES "${packaging_dir}/copyright" "${changelog}.gz" "${packaging_dir}/README.md"
          DESTINATION "${doc_dir}")
  install(FILES "${packaging_dir}/lintian-overrides"
          DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides"
          RENAME "${CONSOLE_PACKAGE_NAME}")
endif()

if(WIN32 OR EMSCRIPTEN)
  set(CPACK_GENERATOR ZIP)
  # console-programs-<version>-win64/ (or -web/) with everything in it, as the user unpacks it.
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  if(EMSCRIPTEN)
    set(CPACK_SYSTEM_NAME web)
  endif()
  # Made again sorted and without the builder's ids; see package_zip.cmake.
  find_program(ZIP_PROGRAM zip)
  set(CPACK_ZIP_PROGRAM "${ZIP_PROGRAM}")
  set(CPACK_POST_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/package_zip.cmake")
elseif(NOT CONSOLE_DEBIAN_PACKAGE)
  set(CPACK_GENERATOR TGZ)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_RELEASE ${CONSOLE_DEBIAN_REVISION})
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  if(CMAKE_CROSSCOMPILING)
    # The target's architecture, not the build machine's that cpack would take (arm64, not amd64).
    execute_process(COMMAND "${CMAKE_CXX_COMPILER}" -dumpmachine
      OUTPUT_VARIABLE triple OUTPUT_STRIP_TRAILING_WHITESPACE)
    execute_process(COMMAND dpkg-architecture "--target-type=${triple}" -qDEB_TARGET_ARCH
      OUTPUT_VARIABLE architecture RESULT_VARIABLE failed
      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    # Without it cpack would mark the package for the build machine, and dpkg would install
    # programs that cannot run.
    if(failed OR NOT architecture)
      message(FATAL_ERROR "dpkg-architecture (dpkg-dev) does not name the Debian architecture of "
        "${triple}, so a .deb made here would be marked for the build machine's. Install dpkg-dev, "
        "or configure with -DCONSOLE_DEBIAN_PACKAGE=OFF for a .tar.gz in place of the .deb.")
    endif()
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "${architecture}")
  endif()
  if(CONSOLE_LINKED_STATIC)
    # Static programs load nothing, libc included: dpkg-shlibdeps finds no dependency in them.
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "")
  else()
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  endif()
endif()

# cpack runs later, as a process of its own: the time of the files in the archives comes to it
# through this file, which it reads first.
set(CPACK_SOURCE_DATE_EPOCH "${CONSOLE_SOURCE_DATE_EPOCH}")
file(WRITE "${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake"
     "set(ENV{SOURCE_DATE_EPOCH} \"\${CPACK_SOURCE_DATE_EPOCH}\")\n")
set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake")

# The values reach CPack's own configuration files as written here.
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\.git" "/build/")

include(CPack)
