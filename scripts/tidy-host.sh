#!/usr/bin/env bash
# clang-tidy (LLVM 16) over host/src with host/.clang-tidy, one process per source file, JOBS at a
# time, on the compile commands of the host build (make host-test first). Any finding fails, and
# only the files with findings are printed. libstdc++ 12 shows <expected> only to the C++20
# concepts level that clang 16 implements but does not report, and clang 16 spells C++23 as c++2b.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${HOST_BUILD:-host/build}
[ -f "$BUILD/compile_commands.json" ] || { echo "no $BUILD/compile_commands.json: build the host first" >&2; exit 1; }
export BUILD
tidy_one() {
  local out
  if ! out=$(clang-tidy-16 -p "$BUILD" --quiet -extra-arg=-std=c++2b -extra-arg=-U__cpp_concepts \
      -extra-arg=-D__cpp_concepts=202002L "$1" 2>&1); then
    printf '%s\n' "$out"
    return 1
  fi
}
export -f tidy_one
find host/src -name '*.cpp' | sort | xargs -P "${JOBS:-$(nproc)}" -I{} bash -c 'tidy_one "$1"' _ {}
