#!/usr/bin/env bash
# Installs the Debian packages that a step of the build needs, when run as root;
# otherwise names the one command that would install them and fails. Where there
# is no Debian package manager to ask, it looks for the tools and libraries
# themselves.
#
#   scripts/deps.sh [STEP]        STEP: build (also run), package, bench or test
#   scripts/deps.sh --list STEP   the packages of STEP, one a line
#
# `make`, `make run` and `make install` need the build step, `make package` the
# package step, `make bench` the bench step, `make test` the test step, which
# holds every list. A new dependency is one word in the list of the step that
# first needs it; tests/build/deps_cover.sh checks the lists against what CMake
# and the tests use.
set -euo pipefail

# Building and running Korvan (the terminal library, zlib for compressed images,
# libfuse 3 for kvdisk mount; gzip for the manual pages is essential in Debian).
build_pkgs=(cmake g++ make pkg-config libncurses-dev zlib1g-dev libfuse3-dev)
# The Debian package: dpkg-shlibdeps finds the libraries' packages, through
# CPack, which asks the file utility which files are programs.
package_pkgs=(dpkg-dev file)
# The benchmarks (Google Benchmark, with the tests' library).
bench_pkgs=(libbenchmark-dev libgtest-dev libgmock-dev)
# The tests: end-to-end runs in tmux, the manual pages rendered (man-db and
# groff-base), lintian on the package, bash for the completion; the fuzz targets
# (clang and its libFuzzer runtime); the witness tests' headless Atari, built
# from ../shared/emu (xz unpacks its source, gcc, autoconf and automake build it
# with the zlib and libpng headers); fusermount3 for the tests of kvdisk mount.
test_pkgs=(tmux man-db groff-base lintian bash clang libclang-rt-14-dev xz-utils gcc autoconf automake libpng-dev fuse3)

# How each package is found without dpkg-query: a program on the PATH, a
# pkg-config module, a CMake package or clang's libFuzzer runtime. A package not
# named here is taken as present.
declare -A probe=(
  [cmake]="program cmake"
  [g++]="program g++"
  [make]="program make"
  [pkg-config]="program pkg-config"
  [libncurses-dev]="module ncursesw"
  [zlib1g-dev]="module zlib"
  [libfuse3-dev]="module fuse3"
  [dpkg-dev]="program dpkg-shlibdeps"
  [file]="program file"
  [libbenchmark-dev]="cmake benchmark"
  [libgtest-dev]="cmake GTest"
  [libgmock-dev]="cmake GTest"
  [tmux]="program tmux"
  [man-db]="program man"
  [lintian]="program lintian"
  [bash]="program bash"
  [clang]="program clang++"
  [libclang-rt-14-dev]="libfuzzer"
  [xz-utils]="program xz"
  [gcc]="program gcc"
  [autoconf]="program autoconf"
  [automake]="program automake"
  [libpng-dev]="module libpng"
  [fuse3]="program fusermount3"
)

# The packages of a step, each once, one a line.
packages_of() {
  local all=() p
  case $1 in
    build|run) all=("${build_pkgs[@]}") ;;
    package) all=("${build_pkgs[@]}" "${package_pkgs[@]}") ;;
    bench) all=("${build_pkgs[@]}" "${bench_pkgs[@]}") ;;
    test) all=("${build_pkgs[@]}" "${package_pkgs[@]}" "${bench_pkgs[@]}" "${test_pkgs[@]}") ;;
    *) echo "deps.sh: no step $1 (build, run, package, bench, test)" >&2; return 2 ;;
  esac
  local -A seen=()
  for p in "${all[@]}"; do
    [ -n "${seen[$p]:-}" ] || printf '%s\n' "$p"
    seen[$p]=1
  done
}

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

# Whether what the package gives is here, by its probe.
present() {
  local kind what
  read -r kind what <<<"${probe[$1]:-none}"
  case $kind in
    program) command -v "$what" >/dev/null 2>&1 ;;
    module) command -v pkg-config >/dev/null 2>&1 && pkg-config --exists "$what" ;;
    cmake) have_cmake_package "$what" ;;
    libfuzzer) command -v clang++ >/dev/null 2>&1 && have_libfuzzer ;;
    *) return 0 ;;
  esac
}

# Without dpkg-query: what is missing, as the things themselves.
check_without_package_manager() {
  local lacking=() p
  for p in "$@"; do
    present "$p" || lacking+=("${probe[$p]#* } (Debian: $p)")
  done
  [ ${#lacking[@]} -eq 0 ] && return 0
  echo "No Debian package manager here, and the build needs:"
  printf '  %s\n' "${lacking[@]}"
  return 1
}

if [ "${1:-}" = "--list" ]; then
  packages_of "${2:-test}"
  exit $?
fi
list=$(packages_of "${1:-test}") || exit 2
mapfile -t pkgs <<<"$list"

if ! command -v dpkg-query >/dev/null 2>&1; then
  check_without_package_manager "${pkgs[@]}"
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
