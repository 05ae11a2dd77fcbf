#!/usr/bin/env bash
# Builds a Debug tree with AddressSanitizer and UndefinedBehaviorSanitizer into build-san/ (or
# $SAN_BUILD_DIR) and runs every test there; a sanitizer report of any program, the server
# children of the tests included, fails the run. Arguments go to the configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
BUILD_DIR=${SAN_BUILD_DIR:-build-san}
# -O1, as the sanitizers advise: the checked suite runs much faster than at -O0, and the reports
# keep whole stacks (frame pointers kept, no sibling calls).
BUILD_DIR="$BUILD_DIR" BUILD_TYPE=Debug bash scripts/build.sh -DZD_SANITIZE=address,undefined \
  -DZD_BUILD_BENCH=OFF "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g -fno-optimize-sibling-calls" \
  "-DCMAKE_C_FLAGS_DEBUG=-O1 -g -fno-optimize-sibling-calls" "$@"

# Reports go to files, so that those of a server a test started are not lost in its log.
REPORTS="$(cd "$BUILD_DIR" && pwd)/sanitizer-reports"
rm -rf "$REPORTS"
mkdir -p "$REPORTS"
# Qt's libraries have no frame pointers: the slow unwinder gives whole stacks, which the
# suppressions need. They are all about Qt Widgets, so a tree without the client keeps the fast
# unwinder: there the slow one on every allocation made the suite several times slower.
FAST_UNWIND=0
if grep -q '^ZD_BUILD_CLIENT:BOOL=OFF$' "$BUILD_DIR/CMakeCache.txt"; then
  FAST_UNWIND=1
fi
export ASAN_OPTIONS="detect_leaks=1:fast_unwind_on_malloc=$FAST_UNWIND:detect_stack_use_after_return=1:check_initialization_order=1:strict_string_checks=1:log_path=$REPORTS/asan"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$REPORTS/ubsan"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"

status=0
# The keyboard walk drives the release client on a real X display; the X libraries under it are
# not built for the sanitizers, so it runs in the release suite only.
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)" -LE walk || status=$?
if compgen -G "$REPORTS/*" >/dev/null; then
  for f in "$REPORTS"/*; do
    echo "=== $f"
    cat "$f"
  done
  echo "sanitizer reports: see above" >&2
  status=1
fi
exit $status
