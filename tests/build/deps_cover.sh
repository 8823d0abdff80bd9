#!/usr/bin/env bash
# deps.sh's lists against what the build and the tests use: every program that
# CMake finds (find_program), every pkg-config module and CMake package, the
# compiler the Makefile names, and every program the tests start (onPath,
# "env" and absolute paths in the sources, posix_spawnp, add_test commands) must
# come from a package of the list of its step, from a direct dependency of one,
# or from an essential package. CMake files below tests/ are the test step (and
# the bench step, which configures them), debian/ the package step, the others
# the build step. A find_package with QUIET is optional and needs nothing.
# Ends with status 77 (skipped) without dpkg.
#   deps_cover.sh [DEPS.SH]   another deps.sh to check (the test of this test)
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
deps=$(readlink -f "${1:-$root/scripts/deps.sh}")
command -v dpkg-query >/dev/null 2>&1 || { echo "no dpkg-query: the packages cannot be checked here"; exit 77; }
cd "$root" || exit 2

status=0
needs=()  # "STEP KIND NAME WHERE"

# The CMake files of the project, not of build trees.
cmake_files() {
  find . -path ./build -prune -o -path './.git' -prune -o \( -name CMakeLists.txt -o -name '*.cmake' \) -print | sort
}
step_of() {
  case $1 in
    ./tests/*) echo test ;;
    ./debian/*) echo package ;;
    *) echo build ;;
  esac
}

# The calls of one CMake command in a file, each on one line without comments.
calls() {  # COMMAND FILE
  sed 's/#.*//' "$2" | tr '\n' ' ' | grep -oiE "$1\([^)]*\)" | sed -E "s/^$1\(//I; s/\)$//"
}

while IFS= read -r f; do
  step=$(step_of "$f")
  while read -r var rest; do
    # find_program(VAR name) or find_program(VAR NAMES a b ...): the first name.
    read -r -a words <<<"$rest"
    name=${words[0]:-}
    [ "$name" = NAMES ] && name=${words[1]:-}
    [ -n "$name" ] && needs+=("$step program $name $f")
  done < <(calls find_program "$f")
  while read -r var rest; do
    for w in $rest; do
      case $w in REQUIRED|QUIET|IMPORTED_TARGET|GLOBAL|NO_CMAKE_PATH|NO_CMAKE_ENVIRONMENT_PATH) ;;
        *) needs+=("$step module ${w%%[<>=]*} $f") ;; esac
    done
  done < <(calls pkg_check_modules "$f")
  while read -r name rest; do
    [[ " $rest " == *" QUIET "* ]] && continue
    case $name in
      Threads|GoogleTest) ;;  # CMake's own
      PkgConfig) needs+=("$step program pkg-config $f") ;;
      # CMake's own find module, for the library that pkg-config knows too.
      ZLIB) needs+=("$step module zlib $f") ;;
      *) needs+=("$step cmake $name $f")
         [ "$step" = test ] && needs+=("bench cmake $name $f") ;;
    esac
  done < <(calls find_package "$f")
  # Programs that tests start by name.
  while read -r cmd; do
    case $cmd in sh|bash|ldd|env) needs+=("$step program $cmd $f") ;; esac
  done < <(calls add_test "$f" | grep -oE 'COMMAND +[a-z0-9.+-]+' | awk '{print $2}')
done < <(cmake_files)

# The compilers the Makefile names (the fuzz build's clang), and clang's fuzzer
# runtime that its targets link.
while read -r cc; do needs+=("test program $cc Makefile"); done < <(grep -oE 'CMAKE_CXX_COMPILER=[a-z0-9.+-]+' Makefile | cut -d= -f2 | sort -u)
if grep -q 'fsanitize=fuzzer' CMakeLists.txt tests/fuzz/CMakeLists.txt 2>/dev/null; then
  needs+=("test libfuzzer clang_rt.fuzzer CMakeLists.txt")
fi

# Programs the tests' sources start.
while IFS=: read -r file text; do
  for p in $(grep -oE 'onPath\("[a-z0-9.+-]+"\)|\{"env", "[a-z0-9.+-]+"|"/(usr/)?bin/[a-z0-9.+-]+"|posix_spawnp\([^,]*, "[a-z0-9.+-]+"' <<<"$text" |
             sed -E 's/.*"([^"]+)".*/\1/; s|.*/||'); do
    needs+=("test program $p $file")
  done
done < <(grep -rnE 'onPath\("|\{"env", "[a-z]|"/(usr/)?bin/|posix_spawnp\(' tests --include='*.cpp' --include='*.h' | sed -E 's/^([^:]*):[0-9]+:/\1:/')

# The file that stands for what a need names, or nothing when it is not here.
file_of() {  # KIND NAME
  case $1 in
    program) command -v "$2" 2>/dev/null ;;
    module) local d; d=$(pkg-config --variable=pcfiledir "$2" 2>/dev/null) && [ -f "$d/$2.pc" ] && echo "$d/$2.pc" ;;
    cmake) find /usr/lib /usr/share /usr/local/lib -maxdepth 5 \( -name "$2Config.cmake" -o -name "$(tr '[:upper:]' '[:lower:]' <<<"$2")-config.cmake" \) -print -quit 2>/dev/null ;;
    libfuzzer) local d; d=$(clang++ --print-runtime-dir 2>/dev/null) && ls "$d"/libclang_rt.fuzzer*.a 2>/dev/null | head -1 ;;
  esac
}

# The packages that own path (as found, and with its links resolved).
owners() {
  local p real
  for p in "$1" "$(readlink -f "$1")"; do
    for real in "$p" "${p#/usr}" "/usr$p"; do
      dpkg-query -S "$real" 2>/dev/null | grep -v '^diversion' | sed 's/: .*//; s/, /\n/g'
    done
  done | sed 's/:.*//' | sort -u
}

# The packages of a step and their direct dependencies.
declare -A allowed
for step in build package bench test; do
  while read -r pkg; do
    allowed[$step:$pkg]=1
    for dep in $(dpkg-query -W -f='${Depends} ${Pre-Depends}' "$pkg" 2>/dev/null | tr ',|' '\n\n' | sed 's/(.*)//; s/:any//' | awk '{print $1}'); do
      allowed[$step:$dep]=1
    done
  done < <(bash "$deps" --list $step)
done

essential() {
  [ "$(dpkg-query -W -f='${Essential}' "$1" 2>/dev/null)" = yes ]
}

declare -A seen
for n in "${needs[@]}"; do
  read -r step kind name where <<<"$n"
  [ -n "${seen[$step $kind $name]:-}" ] && continue
  seen[$step $kind $name]=1
  path=$(file_of "$kind" "$name")
  if [ -z "$path" ]; then
    echo "MISSING: $kind $name ($where, $step step) is not installed: deps.sh --list $step has no package for it"
    status=1
    continue
  fi
  ok=""
  pkgs=$(owners "$path" | tr '\n' ' ')
  for pkg in $pkgs; do
    if [ -n "${allowed[$step:$pkg]:-}" ] || essential "$pkg"; then ok=$pkg; fi
  done
  if [ -z "$ok" ]; then
    echo "NOT LISTED: $kind $name ($where, $step step) comes from ${pkgs:-no package} ($path): add it to the $step list of deps.sh"
    status=1
  else
    echo "ok: $step $kind $name from $ok"
  fi
done
exit $status
