#!/bin/sh
# Builds the product and shows what it does, under Wine in a throw-away prefix.
set -e
cd "$(dirname "$0")/.."
./scripts/build.sh
prefix="$(pwd)/build/run-prefix"
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
wine=./cmake/find-wine
if [ ! -d "$prefix" ]; then
  echo "== Making a Wine prefix for the demo (once) =="
  $wine wineboot -i >/dev/null 2>&1
  # Keep the demo inside the prefix: Wine links Desktop, Documents... to $HOME.
  for link in "$prefix"/drive_c/users/*/*; do
    if [ -L "$link" ]; then rm "$link"; mkdir -p "$link"; fi
  done
  cp build/tests/fixtures/timeout.exe "$prefix/drive_c/windows/system32/timeout.exe" 2>/dev/null || true
fi
installer="Z:$(pwd | sed 's|/|\\|g')\\build\\installer\\VelsInstaller.exe"
echo "== VelsInstaller.exe -help (from a console) =="
$wine cmd /c "$installer" -help || true
uninstaller="Z:$(pwd | sed 's|/|\\|g')\\build\\uninstaller\\VelsUninstaller.exe"
set +e
echo "== VelsInstaller.exe -silent -user =="
$wine cmd /c "$installer" -silent -user
echo "exit code: $?"
echo "== The uninstall record Windows lists =="
$wine reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Fennik Grab'
echo "== VelsUninstaller.exe -silent =="
$wine cmd /c "$uninstaller" -silent
echo "exit code: $?"
echo "(The windows of both programs come with the wizard; until then they run silently.)"
