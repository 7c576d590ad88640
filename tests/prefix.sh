#!/bin/sh
# The test suite's Wine prefixes: "setup" makes a fresh one, keeps a copy of it as the template that the
# end-to-end and GUI tests copy (nothing ever runs in the template, so every copy starts alike), and
# starts the prefix's wineserver for good; "cleanup" ends that wineserver.
# Usage: prefix.sh setup <prefix> <template> <timeout.exe> <window_probe.exe> | prefix.sh cleanup <prefix>
#
# A wineserver that stays (-p) keeps Wine's own services up between programs: a program then starts in
# about 0.1 s instead of 1.5 s, which is most of the suite's time otherwise.
set -e
action="$1"; prefix="$2"
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
here=$(cd "$(dirname "$0")" && pwd)
wineserver_cmd() { for w in wineserver /usr/lib/wine/wineserver64 /usr/lib/wine/wineserver; do
  if command -v "$w" >/dev/null 2>&1; then echo "$w"; return; fi; done; }
case "$action" in
  setup)
    template="$3"
    [ -d "$prefix" ] && { "$(wineserver_cmd)" -k 2>/dev/null || true; rm -rf "$prefix"; }
    rm -rf "$template"
    "$here/../cmake/find-wine" wineboot -i >/dev/null 2>&1
    # Xvfb has no window manager. Wine waits up to 2 s for one to confirm each hide of a window it lets a
    # manager handle, which made every closed dialog and form cost 2 s; unmanaged windows look the same
    # here (there is no frame either way) and close at once.
    "$here/../cmake/find-wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
    "$(wineserver_cmd)" -w
    # Wine links the profile's Desktop, Documents, Music... to $HOME; tests write shortcuts and files
    # there, so they become real folders inside the prefix.
    for link in "$prefix"/drive_c/users/*/*; do
      if [ -L "$link" ]; then rm "$link"; mkdir -p "$link"; fi
    done
    # Wine ships no timeout.exe; the programs' self-deletion needs one.
    cp "$4" "$prefix/drive_c/windows/system32/timeout.exe"
    cp -a "$prefix" "$template"
    # No output handle may stay with the server, the services or the desktop process (the first window
    # starts it): they would hold a test's output pipe open as long as Wine runs.
    "$(wineserver_cmd)" -p </dev/null >/dev/null 2>&1
    # Now and then Wine's first start in a prefix hangs on a busy machine: its processes are then
    # stopped and it starts once more.
    if ! timeout 60 "$here/../cmake/find-wine" "$5" --warm-up </dev/null >/dev/null 2>&1; then
      echo "Wine did not start in $prefix within 60 s; starting it once more"
      "$(wineserver_cmd)" -k 2>/dev/null || true
      "$(wineserver_cmd)" -w
      "$(wineserver_cmd)" -p </dev/null >/dev/null 2>&1
      timeout 60 "$here/../cmake/find-wine" "$5" --warm-up </dev/null >/dev/null 2>&1
    fi
    echo "wine prefix ready: $prefix (template $template)"
    ;;
  cleanup)
    "$(wineserver_cmd)" -k 2>/dev/null || true
    echo "wineserver of $prefix ended"
    ;;
esac
