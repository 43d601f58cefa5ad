# The Debian package: `cpack -G DEB` in the build directory writes
# quorvex_<version>_<architecture>.deb from what `cmake --install` installs,
# under /usr. The libraries it needs are found by dpkg-shlibdeps from the
# installed programs; what is loaded at run time is named here.

set(QUORVEX_MAINTAINER "Quorvex maintainers <maintainers@quorvex.invalid>"
    CACHE STRING "The Debian package's maintainer, as \"Name <address>\"")
set(QUORVEX_HOMEPAGE "" CACHE STRING "The Debian package's home page (none when empty)")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "authoring tool that compiles a web site into one program")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Quorvex turns a web site that lives in a folder into one executable that\n"
  "anyone can run: it opens the site in a browser window, with nothing to\n"
  "install and no web server to set up. Pages or the whole site may be\n"
  "protected with passwords, and the program may expire after some days.\n"
  "\n"
  "The package holds the window program quorvex and quorvexc, which compiles\n"
  "projects (.qvx files) from scripts without a display.")
set(CPACK_PACKAGE_CONTACT ${QUORVEX_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${QUORVEX_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
if(QUORVEX_HOMEPAGE)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${QUORVEX_HOMEPAGE})
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)

# Libraries the programs link come from dpkg-shlibdeps (Qt, zlib, the C++
# runtime); these are loaded or run at run time: Qt's platform plugins, which
# the window loads at start-up, and xdg-open, through which Qt opens the
# manual in the user's browser.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(run_time_depends xdg-utils)
if(TARGET quorvex)
  list(PREPEND run_time_depends qt6-qpa-plugins)
endif()
list(JOIN run_time_depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)

include(CPack)
