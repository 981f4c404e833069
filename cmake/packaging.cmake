# The desktop identity and the Debian package.

# One reverse-DNS id names the desktop entry, the metainfo, the icon and the
# window's desktop file name (Wayland matches the icon by it).
set(TESSALY_APP_ID "org.example.Tessaly")

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "tessaly")
set(CPACK_PACKAGE_VENDOR "The Tessaly developers")
set(CPACK_PACKAGE_CONTACT "The Tessaly developers <tessaly@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "round background pictures for the Quorvane clock")
set(CPACK_PACKAGE_DESCRIPTION
    "Tessaly opens a photo (BMP, JPEG or GIF), lets it be moved and zoomed under a fixed circle and saves what lies inside the circle as a 216 x 216 GIF with a transparent outside, the background picture of the Quorvane clock face. tessaly-export does the same without a window.")
set(CPACK_PACKAGE_HOMEPAGE_URL "${TESSALY_PRODUCT_PAGE_URL}")
# The version comes from project(VERSION ...).
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "graphics")
# The dependencies are read off the binaries' shared libraries.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_SOURCE_GENERATOR "TGZ")
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build/" "/build-[^/]*/")

include(CPack)
