# The Debian package, built by CPack from the install rules:
#   cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release
#   cmake --build build-release -j2
#   cd build-release && cpack -G DEB        (or: cmake --build build-release --target package)
# gives pocorin_<version>_<arch>.deb. Its Depends line is derived from the
# binary's shared libraries by dpkg-shlibdeps (package dpkg-dev), never listed
# by hand. The files go under /usr whatever CMAKE_INSTALL_PREFIX says.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pocorin)
set(CPACK_PACKAGE_VENDOR "Pocorin developers")
set(CPACK_PACKAGE_CONTACT "Pocorin developers")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "desktop companion: a black kitten that slaps a block as you type")
set(CPACK_PACKAGE_DESCRIPTION
    "Pocorin is a small, frameless, transparent window that stays above the
others and shows a black kitten slapping a wooden block at every key press
and left click anywhere on the desktop. Quick successions build a combo with
harder strikes, more sparks and a powered pose; the name of each key floats
up beside the kitten.

Key names are shown in the window only, and none typed into a password
field: the program reads no configuration and stores nothing. Global input is read
through the X11 RECORD extension; under Wayland from the keyboards and mice
themselves where the user may read them, else only the input of X11
(XWayland) programs reaches it.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# No source package: the repository is the source.
set(CPACK_SOURCE_GENERATOR "")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Pocorin developers")
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The page's texts are Chinese and its key texts ask for Arial: without a CJK
# font they show as boxes, and Liberation Sans stands in for Arial.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk | fonts-wqy-microhei, fonts-liberation")

include(CPack)
