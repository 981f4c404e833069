# Sourced by run.sh and test.sh: installs the Debian packages the build,
# the tests and the fonts need, and only those that are missing.
tessaly_packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-svg-dev qt6-qpa-plugins libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # The decoders: JPEG, GIF, PNG, WebP, TIFF, and HEIF and AVIF (libheif
  # brings its HEVC and AV1 codecs).
  libgif-dev libjpeg-dev libpng-dev libwebp-dev libtiff-dev libheif-dev libde265-dev
  # CMYK JPEGs converted through their ICC profile (and the colour tests' reference).
  liblcms2-dev
  # The window reads the font configuration ahead of Qt.
  libfontconfig-dev
  fonts-liberation2 fonts-wqy-microhei
  # Qt's own dialogs and buttons in Chinese.
  qt6-translations-l10n
)
# What only test.sh needs, passed to tessaly_install_missing there.
tessaly_test_packages=(
  # Qt's TIFF writer, for files some tests read back.
  qt6-image-formats-plugins
  # The fuzz targets: clang and its libFuzzer runtime.
  clang libclang-rt-14-dev
  # The end-to-end test: an X server, a window manager, input and screenshots.
  xvfb xauth xdotool openbox imagemagick x11-utils
  # Every picture of the corpus opened under memcheck.
  valgrind
  # A FUSE view of a folder: a save where chmod is refused.
  bindfs
  # The install tests: the desktop entry's and metainfo's validators, the .deb's dependencies,
  # the package's checker, the manual pages' formatter, bash completion.
  desktop-file-utils appstream dpkg-dev lintian man-db bash-completion
)

tessaly_install_missing() {
  local missing=()
  local pkg
  for pkg in "${tessaly_packages[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}
