#!/bin/sh
# The test suite's Wine prefix: "setup" makes a fresh one, "cleanup" ends its wineserver.
# Usage: prefix.sh setup <prefix> <timeout.exe> | prefix.sh cleanup <prefix>
set -e
action="$1"; prefix="$2"
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
here=$(cd "$(dirname "$0")" && pwd)
wineserver_cmd() { for w in wineserver /usr/lib/wine/wineserver64 /usr/lib/wine/wineserver; do
  if command -v "$w" >/dev/null 2>&1; then echo "$w"; return; fi; done; }
case "$action" in
  setup)
    [ -d "$prefix" ] && { "$(wineserver_cmd)" -k 2>/dev/null || true; rm -rf "$prefix"; }
    "$here/../cmake/find-wine" wineboot -i >/dev/null 2>&1
    "$(wineserver_cmd)" -w
    # Wine links the profile's Desktop, Documents, Music... to $HOME; tests write shortcuts and files
    # there, so they become real folders inside the prefix.
    for link in "$prefix"/drive_c/users/*/*; do
      if [ -L "$link" ]; then rm "$link"; mkdir -p "$link"; fi
    done
    # Wine ships no timeout.exe; the programs' self-deletion needs one.
    cp "$3" "$prefix/drive_c/windows/system32/timeout.exe"
    echo "wine prefix ready: $prefix"
    ;;
  cleanup)
    "$(wineserver_cmd)" -k 2>/dev/null || true
    echo "wineserver of $prefix ended"
    ;;
esac
