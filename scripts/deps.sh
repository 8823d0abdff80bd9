#!/usr/bin/env bash
# Installs the Debian packages the build needs, when run as root; otherwise names
# the one command that would install them and fails. Where there is no Debian
# package manager to ask, it looks for the tools and libraries themselves.
set -euo pipefail
# man-db and groff-base render the manual pages (the tests check every page);
# dpkg-dev gives `make package` the dependencies of the programs' libraries;
# clang and its runtime build the fuzz targets.
pkgs=(cmake g++ make pkg-config libncurses-dev libgtest-dev libgmock-dev libbenchmark-dev tmux man-db groff-base
  dpkg-dev clang libclang-rt-14-dev zlib1g-dev)
# The witness tests build the headless Atari of ../shared/emu: gcc, autoconf,
# automake and the zlib and libpng headers.
pkgs+=(gcc autoconf automake zlib1g-dev libpng-dev)

# A CMake package configuration file somewhere below the usual prefixes.
have_cmake_package() {
  local name=$1 dir
  for dir in /usr /usr/local /opt/homebrew; do
    [ -d "$dir" ] || continue
    if find "$dir/lib" "$dir/lib64" "$dir/share" -maxdepth 4 \
        \( -name "${name}Config.cmake" -o -name "$(tr '[:upper:]' '[:lower:]' <<<"$name")-config.cmake" \) \
        -print -quit 2>/dev/null | grep -q .; then
      return 0
    fi
  done
  return 1
}

# clang's libFuzzer runtime, the fuzz build's driver.
have_libfuzzer() {
  local dir lib
  dir=$(clang++ --print-runtime-dir 2>/dev/null) || return 1
  for lib in "$dir"/libclang_rt.fuzzer*.a; do
    [ -f "$lib" ] && return 0
  done
  return 1
}

# Without dpkg-query: what is missing, as the things themselves.
check_without_package_manager() {
  local lacking=()
  command -v c++ >/dev/null 2>&1 || command -v g++ >/dev/null 2>&1 || lacking+=("a C++17 compiler (g++)")
  command -v cmake >/dev/null 2>&1 || lacking+=("cmake")
  command -v make >/dev/null 2>&1 || lacking+=("make")
  if command -v pkg-config >/dev/null 2>&1; then
    pkg-config --exists ncursesw || lacking+=("ncursesw with its pkg-config file (libncurses-dev)")
  else
    lacking+=("pkg-config")
  fi
  have_cmake_package GTest || lacking+=("GoogleTest and GoogleMock (libgtest-dev libgmock-dev)")
  have_cmake_package benchmark || lacking+=("Google Benchmark (libbenchmark-dev)")
  command -v tmux >/dev/null 2>&1 || lacking+=("tmux")
  command -v man >/dev/null 2>&1 || lacking+=("man, to render the manual pages (man-db)")
  if command -v clang++ >/dev/null 2>&1; then
    have_libfuzzer || lacking+=("clang's libFuzzer runtime (libclang-rt-14-dev)")
  else
    lacking+=("clang with its libFuzzer runtime (clang libclang-rt-14-dev)")
  fi
  # the witness tests' emulator
  local tool
  for tool in gcc autoconf automake; do
    command -v "$tool" >/dev/null 2>&1 || lacking+=("$tool, to build the emulator of the witness tests")
  done
  command -v pkg-config >/dev/null 2>&1 && ! pkg-config --exists zlib libpng &&
    lacking+=("the zlib and libpng headers, to build the emulator of the witness tests (zlib1g-dev libpng-dev)")
  [ ${#lacking[@]} -eq 0 ] && return 0
  echo "No Debian package manager here, and the build needs:"
  printf '  %s\n' "${lacking[@]}"
  return 1
}

if ! command -v dpkg-query >/dev/null 2>&1; then
  check_without_package_manager
  exit $?
fi

missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q "${missing[@]}"
else
  echo "Missing packages. Run as root:"
  echo "  apt-get install -y ${missing[*]}"
  exit 1
fi
