#!/usr/bin/env bash
# Installs the packages, builds everything and runs the whole test suite.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"

# Every tree is configured with the options it needs, whatever an earlier run (install.sh builds
# build/ without tests) left in its cache, and every ctest call fails when it finds no tests.
"$root/scripts/build.sh" "$root/build" -DKELVANE_SANITIZE= -DKELVANE_BUILD_TESTS=ON -DKELVANE_BUILD_BENCH=ON
cd "$root/build"
ctest --no-tests=error --output-on-failure --parallel "$(nproc)" --timeout 600
# The host's real-window test needs a display: a virtual X server, driven through XTest.
xvfb-run -a -s "-screen 0 1920x1200x24" ctest --no-tests=error --output-on-failure --timeout 600 -R VstHostWindow

# The same suite again under AddressSanitizer and UndefinedBehaviorSanitizer, in its own tree.
# Exported before the build too: test discovery runs the test binaries at build time.
export ASAN_OPTIONS="detect_leaks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
"$root/scripts/build.sh" "$root/build-asan" -DKELVANE_SANITIZE=address -DKELVANE_BUILD_TESTS=ON -DKELVANE_BUILD_BENCH=OFF
cd "$root/build-asan"
ctest --no-tests=error --output-on-failure --parallel "$(nproc)" --timeout 600

# Linear phase under ThreadSanitizer, in its own build tree: the kernel builder thread, the timer
# and the audio thread run together in these tests, the only ones this tree builds.
"$root/scripts/build.sh" "$root/build-tsan" -DKELVANE_SANITIZE=thread -DKELVANE_BUILD_TESTS=ON -DKELVANE_BUILD_BENCH=OFF
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    ctest --test-dir "$root/build-tsan" --no-tests=error --output-on-failure --parallel "$(nproc)" --timeout 600
