#!/bin/sh
# Makes the Debian package tolrun_VERSION_ARCH.deb from a clean build directory of its
# own: Release, no tests, configured for the prefix the package installs to (/usr, so
# that LIBDIR is Debian's multiarch folder), only the `programs` target built, then
# cpack, with Debian's hardening flags. CPack strips the programs and the plugin; the
# program images stay as built.
#   sh tools/package.sh [build-dir]     (default: build-package; JOBS sets -j)
# Prints the path of the package on its last line.
set -eu
cd "$(dirname "$0")/.."
dir=${1:-build-package}
jobs=${JOBS:-$(nproc)}

# Debian's hardening flags (stack protector, fortified functions, full RELRO and
# immediate binding), as every package built by Debian's tools gets them; CMake takes
# CFLAGS, CXXFLAGS and LDFLAGS from the environment when it first configures. No -g:
# the package ships no debug symbols, and the player image keeps its runtime unstripped.
if command -v dpkg-buildflags >/dev/null 2>&1; then
  export DEB_BUILD_MAINT_OPTIONS=hardening=+all DEB_CFLAGS_MAINT_STRIP=-g DEB_CXXFLAGS_MAINT_STRIP=-g
  CPPFLAGS=$(dpkg-buildflags --get CPPFLAGS)
  CFLAGS="$CPPFLAGS $(dpkg-buildflags --get CFLAGS)"
  CXXFLAGS="$CPPFLAGS $(dpkg-buildflags --get CXXFLAGS)"
  LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
  export CFLAGS CXXFLAGS LDFLAGS
fi

rm -rf "$dir"
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DCMAKE_INSTALL_PREFIX=/usr
cmake --build "$dir" -j "$jobs" --target programs
(cd "$dir" && cpack -G DEB)
ls "$dir"/tolrun_*.deb
