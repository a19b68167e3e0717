#!/usr/bin/env bash
# Builds the SDL2 libraries for the web build from Debian's source packages, once, into
# $WEB_DIR/deps (prefix $WEB_DIR/deps/prefix). emscripten's own ports would download, so they are
# not used. apt runs with a private source list and state under $WEB_DIR/apt: the machine's own
# apt configuration is left alone.
set -euo pipefail
WEB_DIR=$(realpath "$1")
JOBS=${JOBS:-$(nproc)}
DEPS=$WEB_DIR/deps
PREFIX=$DEPS/prefix
APT=$WEB_DIR/apt
STAMP=$PREFIX/.built-v1
[ -f "$STAMP" ] && exit 0

mkdir -p "$APT/lists/partial" "$APT/archives/partial" "$APT/etc/preferences.d" "$DEPS/src" "$PREFIX"
cat >"$APT/etc/sources.list" <<SRC
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main
SRC
touch "$APT/status"
apt_opts=(-o "Dir::Etc::SourceList=$APT/etc/sources.list" -o "Dir::Etc::SourceParts=/nonexistent"
  -o "Dir::Etc::Preferences=/nonexistent" -o "Dir::Etc::PreferencesParts=$APT/etc/preferences.d"
  -o "Dir::State=$APT" -o "Dir::State::Lists=$APT/lists" -o "Dir::State::status=$APT/status"
  -o "Dir::Cache=$APT" -o "Dir::Cache::Archives=$APT/archives" -o "APT::Sandbox::User=root"
  -o "Debug::NoLocking=1")
# Same versions as the desktop build links (Debian bookworm).
SOURCES=(libsdl2=2.26.5+dfsg-1 libsdl2-ttf=2.20.1+dfsg-2 libsdl2-image=2.6.3+dfsg-1
  libsdl2-mixer=2.6.2+dfsg-2 freetype=2.12.1+dfsg-5+deb12u4)

cd "$DEPS/src"
need_fetch=0
for s in "${SOURCES[@]}"; do
  ls -d "${s%%=*}"-*/ >/dev/null 2>&1 || need_fetch=1
done
if [ $need_fetch = 1 ]; then
  apt-get "${apt_opts[@]}" -qq update
  for s in "${SOURCES[@]}"; do
    name=${s%%=*}
    ls -d "$name"-*/ >/dev/null 2>&1 && continue
    # The exact version when the archive still has it, the current bookworm one otherwise.
    apt-get "${apt_opts[@]}" -qq source --download-only "$s" || apt-get "${apt_opts[@]}" -qq source --download-only "$name"
    dpkg-source --no-check -x "$(ls "$name"_*.dsc | head -1)" >/dev/null
  done
fi
src() { ls -d "$DEPS/src/$1"-*/ | head -1; }

cmake_lib() {  # name source-dir cmake-args...
  local name=$1 dir=$2; shift 2
  [ -f "$DEPS/$name.done" ] && return 0
  echo "== building $name for the web"
  rm -rf "$DEPS/build-$name"
  emcmake cmake -S "$dir" -B "$DEPS/build-$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_PREFIX_PATH="$PREFIX" -DCMAKE_FIND_ROOT_PATH="$PREFIX" \
    -DBUILD_SHARED_LIBS=OFF "$@" >"$DEPS/$name.log" 2>&1 || { tail -40 "$DEPS/$name.log"; exit 1; }
  cmake --build "$DEPS/build-$name" -j "$JOBS" >>"$DEPS/$name.log" 2>&1 || { tail -40 "$DEPS/$name.log"; exit 1; }
  cmake --install "$DEPS/build-$name" >>"$DEPS/$name.log" 2>&1 || { tail -40 "$DEPS/$name.log"; exit 1; }
  touch "$DEPS/$name.done"
}

cmake_lib sdl2 "$(src libsdl2)" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_PTHREADS=OFF -DSDL_THREADS=OFF
cmake_lib freetype "$(src freetype)" -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
cmake_lib sdl2_ttf "$(src libsdl2-ttf)" -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_SAMPLES=OFF \
  -DSDL2_DIR="$PREFIX/lib/cmake/SDL2" -Dfreetype_DIR="$PREFIX/lib/cmake/freetype"
cmake_lib sdl2_image "$(src libsdl2-image)" -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_VENDORED=OFF \
  -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_DEPS_SHARED=OFF -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF \
  -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_JPG=ON -DSDL2_DIR="$PREFIX/lib/cmake/SDL2"
cmake_lib sdl2_mixer "$(src libsdl2-mixer)" -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF \
  -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_VORBIS=STB -DSDL2MIXER_WAVE=ON -DSDL2MIXER_FLAC=OFF \
  -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MP3=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_CMD=OFF \
  -DSDL2_DIR="$PREFIX/lib/cmake/SDL2"
touch "$STAMP"
