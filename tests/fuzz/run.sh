#!/bin/sh
# Builds the native fuzzers (clang, AddressSanitizer, UndefinedBehaviorSanitizer, libFuzzer) and runs each
# for a bounded time from its seed corpus. Not part of the default test run.
# Usage: tests/fuzz/run.sh [seconds per fuzzer, default 60] [fuzzer names...]
# Environment: VELS_FUZZ_BUILD (build folder, default build-fuzz/ in the repository).
# Exit code 0 when no fuzzer found anything; crashing inputs are kept in the build folder's findings/.
set -e
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
seconds="${1:-60}"
[ $# -gt 0 ] && shift
targets="${*:-command_line version zip solid branch lzma packed_code language_page placeholders package definition}"
build="${VELS_FUZZ_BUILD:-$root/build-fuzz}"

missing=""
for p in clang libclang-rt-14-dev zlib1g-dev cmake ninja-build; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  echo "Installing:$missing"
  as_root=""; [ "$(id -u)" -ne 0 ] && as_root="sudo"
  $as_root apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $as_root apt-get install -y -qq --no-install-recommends $missing >/dev/null
fi

CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build"

failed=""
for t in $targets; do
  corpus="$build/corpus/$t"
  findings="$build/findings/$t"
  mkdir -p "$corpus" "$findings"
  echo "== fuzz_$t: ${seconds} s"
  # New inputs go to the build folder's corpus; the checked-in seeds are only read.
  if ! "$build/fuzz_$t" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 -timeout=10 \
       -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" "$here/corpus/$t" 2>"$build/$t.log"; then
    failed="$failed $t"
    tail -40 "$build/$t.log"
  else
    grep -E '^stat::(number_of_executed_units|peak_rss_mb)|^#[0-9]+ *DONE' "$build/$t.log" | tr '\n' ' '; echo
  fi
done
if [ -n "$failed" ]; then
  echo "Findings in:$failed (inputs under $build/findings/)"
  exit 1
fi
echo "No findings."
