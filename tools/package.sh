#!/usr/bin/env bash
# Builds the Debian package from build/, the folder tools/test.sh builds, then checks it: lintian on
# the package, the AppStream and desktop entry validators on its files. Prints the package's path on
# the last line.
set -euo pipefail
cd "$(dirname "$0")/.."
# The package's tools besides the build's: dpkg-shlibdeps computes the dependencies.
tools/bootstrap.sh dpkg-dev file lintian appstream desktop-file-utils

# Everything is built already after tools/test.sh; CPack then installs into a folder of its own.
tools/build.sh >&2
(cd build && cpack -G DEB >/dev/null)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/CMakeCache.txt)
deb=build/corvid-seek_${version}_$(dpkg --print-architecture).deb

echo "== appstreamcli validate" >&2
appstreamcli validate --no-net build/*.metainfo.xml >&2
echo "== desktop-file-validate" >&2
desktop-file-validate build/install-files/*.desktop >&2
echo "== lintian" >&2
lintian --fail-on error "$deb" >&2
echo "$deb"
