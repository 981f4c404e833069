# The desktop identity and the Debian package.

# One reverse-DNS id names the desktop entry, the metainfo, the icon and the
# window's desktop file name (Wayland matches the icon by it).
set(TESSALY_APP_ID "org.example.Tessaly")

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "tessaly")
set(CPACK_PACKAGE_VENDOR "The Tessaly developers")
set(CPACK_PACKAGE_CONTACT "The Tessaly developers <tessaly@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "round background pictures for the Quorvane clock")
# Lines as the package shows them: under 80 columns, an empty one between
# paragraphs.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Tessaly opens a photo from a phone or a camera, lets it be moved and"
  "zoomed under a fixed circle and saves what lies inside the circle as a"
  "216 x 216 GIF with a transparent outside: the background picture of the"
  "Quorvane clock face. The picture keeps as much of the photo as the 125"
  "colours of the face allow."
  ""
  "tessaly-export does the same from the command line, without a display,"
  "and gives the same bytes as the window for the same steps."
  ""
  "The user interface is in Simplified Chinese.")
set(CPACK_PACKAGE_HOMEPAGE_URL "${TESSALY_PRODUCT_PAGE_URL}")
# The version comes from project(VERSION ...).
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "graphics")
# The dependencies are read off the binaries' shared libraries; added to them
# what no binary links: a font with the Chinese characters of the window, Qt's
# own texts in Chinese.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-wqy-microhei | fonts-noto-cjk, qt6-translations-l10n")
# Where there is no X server for the window, Qt's Wayland platform.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")

# A build is reproducible: the package's times are SOURCE_DATE_EPOCH's, or
# else the date of the changelog's latest entry.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(TESSALY_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
  file(STRINGS ${CMAKE_SOURCE_DIR}/packaging/changelog trailer REGEX "^ -- " LIMIT_COUNT 1)
  string(REGEX REPLACE "^ -- .*>  " "" release_date "${trailer}")
  execute_process(COMMAND date -u -d "${release_date}" +%s OUTPUT_VARIABLE TESSALY_SOURCE_DATE_EPOCH
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
endif()
configure_file(${CMAKE_SOURCE_DIR}/cmake/cpack_project_config.cmake.in ${CMAKE_BINARY_DIR}/cpack_project_config.cmake
               @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/cpack_project_config.cmake)

set(CPACK_SOURCE_GENERATOR "TGZ")
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build/" "/build-[^/]*/")

include(CPack)
