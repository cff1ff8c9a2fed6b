#!/usr/bin/env bash
# Fetches the sources of zlib, libpng, libjpeg-turbo, FFTW and Zstandard from
# Debian's archive and cross-builds them for wasm32-wasi into
# BUILD-DIR/deps/prefix (default build-web):
#   bash scripts/web-deps.sh [BUILD-DIR]
# Each library is built once; a second run only checks the stamps.
#
# apt-get runs with a private configuration inside BUILD-DIR/apt (its own
# source list with a deb-src line, package lists and cache): nothing of the
# system's apt configuration is changed, and nothing is written outside
# BUILD-DIR.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$(realpath -m "${1:-build-web}")
deps=$build/deps
prefix=$deps/prefix
jobs=${KALV_JOBS:-$(nproc)}
packages=(zlib libpng1.6 libjpeg-turbo fftw3 libzstd)

missing=()
for pkg in "${packages[@]}"; do
  [ -e "$prefix/.built-$pkg" ] || missing+=("$pkg")
done
if [ "${#missing[@]}" -eq 0 ]; then
  echo "web-deps: all built in $prefix"
  exit 0
fi

for tool in clang-16 llvm-ar-16 llvm-ranlib-16 cmake dpkg-source; do
  command -v "$tool" >/dev/null || { echo "web-deps: $tool not found (bash scripts/install-deps.sh --web installs it)" >&2; exit 1; }
done

# The private apt configuration: the same archive as the system's, source
# packages only. APT_CONFIG is read before anything else, so the system's
# apt.conf.d (and the hooks it sets up, which write into /var) is never read,
# and the lists and caches live here.
apt_dir=$build/apt
mkdir -p "$apt_dir/empty" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main" \
  >"$apt_dir/sources.list"
cat >"$apt_dir/apt.conf" <<CONF
Dir::Etc::Main "$apt_dir/empty/apt.conf";
Dir::Etc::Parts "$apt_dir/empty";
Dir::Etc::SourceList "$apt_dir/sources.list";
Dir::Etc::SourceParts "$apt_dir/empty";
Dir::State::Lists "$apt_dir/lists";
Dir::Cache "$apt_dir/cache";
APT::Sandbox::User "root";
Acquire::Languages "none";
CONF
export APT_CONFIG=$apt_dir/apt.conf
if [ ! -e "$apt_dir/lists/.updated" ]; then
  apt-get -q update
  touch "$apt_dir/lists/.updated"
fi

mkdir -p "$deps/src" "$deps/build" "$prefix"
# The toolchain file makes the sysroot at configure time; zlib's configure
# needs it before any CMake run.
mkdir -p "$build/wasi-sysroot/include" "$build/wasi-sysroot/lib"
ln -sfn /usr/include/wasm32-wasi "$build/wasi-sysroot/include/wasm32-wasi"
ln -sfn /usr/lib/wasm32-wasi "$build/wasi-sysroot/lib/wasm32-wasi"
toolchain=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/wasi_toolchain.cmake"
  -DKALV_WASI_SYSROOT="$build/wasi-sysroot" -DKALV_WASI_DEPS="$prefix"
  -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_LIBDIR=lib -Wno-dev
  -DBUILD_SHARED_LIBS=OFF -G Ninja)

# Unpacks a source package into deps/src/PKG and prints its folder.
fetch() {
  local pkg=$1 dir=$deps/src/$1
  if [ ! -e "$dir/.unpacked" ]; then
    rm -rf "$dir"
    mkdir -p "$dir"
    (cd "$dir" && apt-get -q source "$pkg" >&2)
    touch "$dir/.unpacked"
  fi
  find "$dir" -mindepth 1 -maxdepth 1 -type d | head -n1
}

cmake_build() {
  local pkg=$1 src=$2
  shift 2
  cmake -S "$src" -B "$deps/build/$pkg" "${toolchain[@]}" "$@" >/dev/null
  cmake --build "$deps/build/$pkg" -j "$jobs" >/dev/null
  cmake --install "$deps/build/$pkg" >/dev/null
}

for pkg in "${missing[@]}"; do
  echo "web-deps: $pkg"
  src=$(fetch "$pkg")
  case $pkg in
    zlib)
      mkdir -p "$deps/build/zlib"
      (cd "$deps/build/zlib" &&
        CC="clang-16 --target=wasm32-wasi --sysroot=$build/wasi-sysroot" AR=llvm-ar-16 RANLIB=llvm-ranlib-16 \
          CFLAGS="-O2 -Wno-deprecated-non-prototype" "$src/configure" --static --prefix="$prefix" >/dev/null &&
        make -j "$jobs" libz.a >/dev/null && make install >/dev/null) ;;
    libpng1.6)
      cmake_build libpng "$src" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
        -DPNG_HARDWARE_OPTIMIZATIONS=OFF -DZLIB_ROOT="$prefix" ;;
    libjpeg-turbo)
      cmake_build libjpeg-turbo "$src" -DWITH_SIMD=OFF -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
        -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF -DCMAKE_INSTALL_LIBDIR="$prefix/lib" ;;
    fftw3)
      cmake_build fftw3 "$src" -DENABLE_FLOAT=ON -DENABLE_THREADS=OFF -DENABLE_OPENMP=OFF -DBUILD_TESTS=OFF \
        -DENABLE_SSE=OFF -DENABLE_SSE2=OFF -DENABLE_AVX=OFF -DENABLE_AVX2=OFF ;;
    libzstd)
      cmake_build libzstd "$src/build/cmake" -DZSTD_BUILD_SHARED=OFF -DZSTD_BUILD_STATIC=ON \
        -DZSTD_BUILD_PROGRAMS=OFF -DZSTD_BUILD_TESTS=OFF -DZSTD_MULTITHREAD_SUPPORT=OFF -DZSTD_LEGACY_SUPPORT=OFF ;;
  esac
  touch "$prefix/.built-$pkg"
done
echo "web-deps: built in $prefix"
