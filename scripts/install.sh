#!/usr/bin/env bash
# Installs the packages, builds the plug-in and copies "Kelvane EQ.vst3" into ~/.vst3.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build" -DKELVANE_BUILD_TESTS=OFF -DKELVANE_BUILD_BENCH=OFF
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Kelvane EQ.vst3"
cp -R "$root/build/KelvaneEQ_artefacts/Release/VST3/Kelvane EQ.vst3" "$HOME/.vst3/"
echo "Installed $HOME/.vst3/Kelvane EQ.vst3"
