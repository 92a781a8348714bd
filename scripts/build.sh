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
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@"
cmake --build "$build" --parallel "$(nproc)"
