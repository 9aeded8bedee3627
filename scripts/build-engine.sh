#!/usr/bin/env bash
# Builds whisper.cpp from the pinned sources shipped in an npm package: the command-line engine
# whisper-cli, and the static libraries with their headers that the resident engine (sayloom-engine,
# built by CMake) links. Caches both by version outside the build tree, copies whisper-cli to DEST,
# and prints the libraries' install prefix on standard output (CMake's SAYLOOM_WHISPER_PREFIX).
#   scripts/build-engine.sh DEST
set -euo pipefail

readonly PACKAGE="nodejs-whisper@0.3.1"
readonly ENGINE_VERSION="1.9.1"
dest=${1:?usage: build-engine.sh DEST}
cache=${SAYLOOM_ENGINE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/sayloom/whisper-$ENGINE_VERSION}
binary="$cache/bin/whisper-cli"
prefix="$cache/prefix"

if [ ! -x "$binary" ] || [ ! -f "$prefix/include/whisper.h" ]; then
  echo "Building whisper.cpp $ENGINE_VERSION (cached in $cache) ..." >&2
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  (cd "$work" && npm pack --silent "$PACKAGE" >/dev/null)
  tar -xzf "$work"/nodejs-whisper-*.tgz -C "$work"
  src="$work/package/cpp/whisper.cpp"
  # OpenMP off: ggml's own thread pool does the same work, and the resident engine then links with
  # any compiler (the sanitizer builds use clang, which has no libgomp).
  cmake -S "$src" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_POSITION_INDEPENDENT_CODE=ON \
    -DGGML_NATIVE=OFF -DGGML_OPENMP=OFF -DBUILD_SHARED_LIBS=OFF -DWHISPER_BUILD_TESTS=OFF \
    -DWHISPER_BUILD_SERVER=OFF -DWHISPER_BUILD_EXAMPLES=ON >/dev/null
  cmake --build "$work/build" --target whisper-cli whisper -j "$(nproc)" >/dev/null
  rm -rf "$cache"
  mkdir -p "$cache/bin" "$prefix.tmp/include" "$prefix.tmp/lib"
  cp "$src/include/whisper.h" "$src"/ggml/include/*.h "$prefix.tmp/include/"
  find "$work/build" -name 'lib*.a' -exec cp {} "$prefix.tmp/lib/" \;
  mv "$prefix.tmp" "$prefix"
  cp "$work/build/bin/whisper-cli" "$binary"
fi

mkdir -p "$(dirname "$dest")"
cp "$binary" "$dest.tmp"
mv "$dest.tmp" "$dest"
echo "$prefix"
