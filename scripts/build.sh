#!/usr/bin/env bash
# Configures and builds one build tree: scripts/build.sh [build-dir] [extra cmake arguments...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
shift || true

# ccache hits across clones need a base directory and tolerance of __DATE__/__TIME__; the
# precompiled headers, made during the build, need it to trust their defines and times.
export CCACHE_BASEDIR="$root"
export CCACHE_SLOPPINESS="time_macros,pch_defines,include_file_mtime,include_file_ctime"
# A miss compiles once: the key comes from the compiler's own list of the files it read, with no
# separate preprocessor run (which expanded the framework's headers again for every file).
export CCACHE_DEPEND=1
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@"
cmake --build "$build" --parallel "$(nproc)"
