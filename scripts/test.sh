#!/usr/bin/env bash
# Installs the packages, builds everything and runs the whole test suite.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build"
cd "$root/build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600

# Linear phase under ThreadSanitizer, in its own build tree: the kernel builder thread, the timer
# and the audio thread run together in these tests.
cmake -S "$root" -B "$root/build-tsan" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DKELVANE_SANITIZE=thread -DKELVANE_BUILD_BENCH=OFF
CCACHE_BASEDIR="$root" CCACHE_SLOPPINESS=time_macros \
    cmake --build "$root/build-tsan" --target kelvane_tests --parallel "$(nproc)"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    ctest --test-dir "$root/build-tsan" --output-on-failure --parallel "$(nproc)" --timeout 600 \
    -R "KernelDesign|LinearPhase|PreparedConvolver"
