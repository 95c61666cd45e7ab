#!/usr/bin/env bash
# Builds a release build of the project and installs it into a fresh prefix, the way a
# user installs it. Usage: build_and_install.sh <source> <build> <prefix> <compiler> <generator>
set -euo pipefail
source=$1 build=$2 prefix=$3 compiler=$4 generator=$5
# A release build that holds these tests is built already; any other is made here.
if [ ! -f "$build/CMakeCache.txt" ] || ! grep -qx 'CMAKE_BUILD_TYPE:STRING=Release' "$build/CMakeCache.txt"; then
  cmake -S "$source" -B "$build" -G "$generator" -DCMAKE_BUILD_TYPE=Release -DSINDREL_TESTS=OFF \
        -DCMAKE_CXX_COMPILER="$compiler" >/dev/null
fi
cmake --build "$build" --target installed -j 4
rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix"
