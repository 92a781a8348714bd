#!/usr/bin/env bash
# Puts the two typefaces the editor embeds into resources/fonts/, where cmake/Resources.cmake
# reads them. They come from packages at set-up time and are never committed:
#   - JetBrains Mono Regular from the Debian package fonts-jetbrains-mono;
#   - Kalam Bold from the npm package @expo-google-fonts/kalam (pinned version, checked hash).
# Safe to run again: a font already in place with the expected hash is left alone.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
dest="$root/resources/fonts"
cache="$root/.cache/fonts"
mkdir -p "$dest" "$cache"

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

apt_install() {
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "$@"
}

# --- JetBrains Mono Regular (Debian) --------------------------------------------------------
mono_src="/usr/share/fonts/truetype/jetbrains-mono/JetBrainsMono-Regular.ttf"
if [ ! -f "$mono_src" ]; then
    apt_install fonts-jetbrains-mono
fi
if ! cmp -s "$mono_src" "$dest/JetBrainsMono-Regular.ttf"; then
    cp "$mono_src" "$dest/JetBrainsMono-Regular.ttf"
    echo "fetch-fonts: JetBrainsMono-Regular.ttf copied"
fi

# --- Kalam Bold (npm) -----------------------------------------------------------------------
kalam_version="0.4.1"
kalam_sha256="f2b5f6595f274a4bb00777fd7cb2958fa837ac7bf266a9c3f7d724ca01013c95"
kalam_ttf="$dest/Kalam-Bold.ttf"

kalam_ok() {
    [ -f "$kalam_ttf" ] && echo "$kalam_sha256  $kalam_ttf" | sha256sum --quiet -c - 2>/dev/null
}

if ! kalam_ok; then
    if ! command -v npm >/dev/null 2>&1; then
        # A fresh Debian 12 has neither; a machine with another Node.js build brings its own npm.
        apt_install nodejs npm
    fi
    tarball="$cache/expo-google-fonts-kalam-$kalam_version.tgz"
    if [ ! -f "$tarball" ]; then
        (cd "$cache" && npm pack --silent "@expo-google-fonts/kalam@$kalam_version" >/dev/null)
    fi
    work="$(mktemp -d)"
    trap 'rm -rf "$work"' EXIT
    tar -xzf "$tarball" -C "$work" package/700Bold/Kalam_700Bold.ttf package/LICENSE_FONT
    cp "$work/package/700Bold/Kalam_700Bold.ttf" "$kalam_ttf"
    cp "$work/package/LICENSE_FONT" "$dest/Kalam-OFL.txt"
    if ! kalam_ok; then
        echo "fetch-fonts: Kalam-Bold.ttf does not have the expected SHA-256; remove $tarball and retry" >&2
        rm -f "$kalam_ttf"
        exit 1
    fi
    echo "fetch-fonts: Kalam-Bold.ttf extracted"
fi
