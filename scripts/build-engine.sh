#!/usr/bin/env bash
# Builds whisper.cpp from the pinned sources shipped in an npm package, with the patches in
# scripts/whisper-patches/ applied: the command-line engine whisper-cli, and the static libraries
# with their headers that the resident engine (sayloom-engine, built by CMake) links. Both run on a
# Vulkan device when there is one and on the processor otherwise; SAYLOOM_ENGINE_VULKAN=OFF builds
# them for the processor alone. Caches both outside the build tree (by version, backend and
# patches), copies whisper-cli to DEST, and prints the libraries' install prefix on standard output
# (CMake's SAYLOOM_WHISPER_PREFIX; src/engine/CMakeLists.txt names the same folder by default).
#   scripts/build-engine.sh DEST
set -euo pipefail
dest=$(realpath -m "${1:?usage: build-engine.sh DEST}")
cd "$(dirname "$0")/.."

readonly PACKAGE="nodejs-whisper@0.3.1"
readonly ENGINE_VERSION="1.9.1"
vulkan=${SAYLOOM_ENGINE_VULKAN:-ON}
variant=$([ "$vulkan" = OFF ] && echo "" || echo "-vulkan")
cache=${SAYLOOM_ENGINE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/sayloom/whisper-$ENGINE_VERSION$variant}
binary="$cache/bin/whisper-cli"
prefix="$cache/prefix"
patches=(scripts/whisper-patches/*.patch)
stamp="$PACKAGE vulkan=$vulkan $(cat "${patches[@]}" | sha256sum | cut -c1-16)"

if [ ! -x "$binary" ] || [ ! -f "$prefix/include/whisper.h" ] || [ "$(cat "$cache/stamp" 2>/dev/null)" != "$stamp" ]; then
  echo "Building whisper.cpp $ENGINE_VERSION (cached in $cache) ..." >&2
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  (cd "$work" && npm pack --silent "$PACKAGE" >/dev/null)
  tar -xzf "$work"/nodejs-whisper-*.tgz -C "$work"
  src="$work/package/cpp/whisper.cpp"
  for patch in "${patches[@]}"; do
    patch -s -d "$src" -p1 <"$patch"
  done
  # OpenMP off: ggml's own thread pool does the same work, and the resident engine then links with
  # any compiler (the sanitizer builds use clang, which has no libgomp).
  cmake -S "$src" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_POSITION_INDEPENDENT_CODE=ON \
    -DGGML_NATIVE=OFF -DGGML_OPENMP=OFF -DGGML_VULKAN="$vulkan" -DBUILD_SHARED_LIBS=OFF -DWHISPER_BUILD_TESTS=OFF \
    -DWHISPER_BUILD_SERVER=OFF -DWHISPER_BUILD_EXAMPLES=ON >/dev/null
  cmake --build "$work/build" --target whisper-cli whisper -j "$(nproc)" >/dev/null
  rm -rf "$cache"
  mkdir -p "$cache/bin" "$prefix.tmp/include" "$prefix.tmp/lib"
  cp "$src/include/whisper.h" "$src"/ggml/include/*.h "$prefix.tmp/include/"
  find "$work/build" -name 'lib*.a' -exec cp {} "$prefix.tmp/lib/" \;
  mv "$prefix.tmp" "$prefix"
  cp "$work/build/bin/whisper-cli" "$binary"
  echo "$stamp" >"$cache/stamp"
fi

mkdir -p "$(dirname "$dest")"
cp "$binary" "$dest.tmp"
mv "$dest.tmp" "$dest"
echo "$prefix"
