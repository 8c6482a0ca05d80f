#!/usr/bin/env bash
# Builds the Debian package from build/, the folder tools/test.sh builds (configured for the /usr
# prefix here when it is not yet), then checks it: lintian on the package, the AppStream and desktop
# entry validators on its files. Prints the package's path on the last line.
set -euo pipefail
cd "$(dirname "$0")/.."
# The package's tools besides the build's: dpkg-shlibdeps computes the dependencies.
tools/bootstrap.sh dpkg-dev file lintian appstream desktop-file-utils

[ -f build/build.ninja ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if ! grep -qx 'CMAKE_INSTALL_PREFIX:PATH=/usr' build/CMakeCache.txt; then
  cmake -S . -B build -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
fi
# Everything is built already after tools/test.sh; CPack then installs into a folder of its own.
cmake --build build
(cd build && cpack -G DEB >/dev/null)
deb=$(ls -t build/corvid-seek_*.deb | head -n 1)

echo "== appstreamcli validate" >&2
appstreamcli validate --no-net build/*.metainfo.xml >&2
echo "== desktop-file-validate" >&2
desktop-file-validate build/install-files/*.desktop >&2
echo "== lintian" >&2
lintian --fail-on error --info "$deb" >&2
echo "$deb"
