# The Debian package: `cpack -G DEB` in a build folder configured with
# -DCMAKE_INSTALL_PREFIX=/usr (tools/make-deb.sh does both). Its
# dependencies are read from the programs by dpkg-shlibdeps.
set(CPACK_PACKAGE_NAME dirspan)
set(CPACK_PACKAGE_VENDOR "Dirspan")
set(CPACK_PACKAGE_CONTACT "Dirspan developers <dirspan@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "disk usage analyzer: which folders take up the space")
set(CPACK_PACKAGE_DESCRIPTION
    "Dirspan shows where disk space goes. Pick a folder in the folder tree;
Dirspan walks its whole subtree and draws one bar per subfolder, and one for
the folder's own files, largest first. Named file filters such as Images or
Music count only the files that match. dirspan-report prints the same
analysis in a terminal or for scripts.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# Debian's place for packaged programs, whatever the build folder's prefix.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window asks for Arial; Liberation Sans stands in for it with the same
# widths.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation")
set(CPACK_STRIP_FILES ON)
include(CPack)
