# SPDX-License-Identifier: MIT
# What an installation holds beyond the programs and their manual pages (see console_program), and
# the packages made of it: a .deb from the Linux build, a .zip from the Windows build.
#
#   cmake --build --preset release --target package
include(GNUInstallDirs)

# A Debian package name takes no underscore.
set(CONSOLE_PACKAGE_NAME console-programs)

if(WIN32)
  install(FILES README.md CHANGELOG.md DESTINATION .)
else()
  install(FILES README.md CHANGELOG.md
          DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/doc/${CONSOLE_PACKAGE_NAME}")
endif()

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
They write CP866 text with CR LF line ends; luit shows it on a UTF-8
terminal (the luit package: the older luit of x11-utils knows no CP866).]=])
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS luit)
  if(CONSOLE_STATIC)
    # Static programs load nothing, libc included: dpkg-shlibdeps finds no dynamic section in them
    # and so no dependency.
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "")
  else()
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  endif()
endif()

# The values reach CPack's own configuration files as written here.
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\.git" "/build/")

include(CPack)
