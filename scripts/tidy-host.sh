#!/usr/bin/env bash
# clang-tidy (LLVM 16) over host/src with host/.clang-tidy, using the compile commands of the
# test build (make host-test first). libstdc++ 12 shows <expected> only to the C++20 concepts
# level that clang 16 implements but does not report, and clang 16 spells C++23 as c++2b.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${HOST_BUILD:-host/build}
run-clang-tidy-16 -p "$BUILD" -j "${JOBS:-$(nproc)}" -quiet \
  -extra-arg=-std=c++2b -extra-arg=-U__cpp_concepts -extra-arg=-D__cpp_concepts=202002L \
  "$PWD/host/src/.*\.cpp"
