#!/bin/sh
# Installs the Debian packages the build and the tests need, when they are missing.
set -e
packages="cmake ninja-build python3 g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64 xvfb imagemagick
          googletest nlohmann-json3-dev x11-utils x11-xkb-utils xdotool g++ zlib1g-dev openssl osslsigncode"
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "Installing:$missing"
as_root=""
[ "$(id -u)" -ne 0 ] && as_root="sudo"
$as_root apt-get update -qq
DEBIAN_FRONTEND=noninteractive $as_root apt-get install -y -qq --no-install-recommends $missing >/dev/null
