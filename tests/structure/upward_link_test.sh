#!/usr/bin/env bash
# The shared-module build refuses a call upwards: a tiny tree of three
# folders (platform < display < core) built with the program's own
# cmake/modules.cmake, once with display calling a core function (the link
# of display must fail on that symbol) and once without (it must build, so
# the failure is the call's and not the tree's). Static libraries link the
# same call, which is why the shared build exists.
#   upward_link_test.sh SOURCE_DIR CXX
set -u
source_dir=$(readlink -f "$1")
cxx=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/solkaver-uplink-XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=0

make_tree() {  # DIR CALL_UP(0/1)
  local d=$1
  mkdir -p "$d/src/platform" "$d/src/display" "$d/src/core"
  cat >"$d/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.16)
project(uplink CXX)
include($source_dir/cmake/modules.cmake)
solkaver_library(solkaver_platform src/platform/pc.cpp)
solkaver_module(display DEPS solkaver_platform)
solkaver_module(core DEPS solkaver_display)
CMAKE
  echo 'int pc_ticks() { return 1; }' >"$d/src/platform/pc.cpp"
  {
    echo 'int pc_ticks();'
    echo 'int core_mode();'
    if [ "$2" = 1 ]; then echo 'int show() { return pc_ticks() + core_mode(); }'
    else echo 'int show() { return pc_ticks(); }'; fi
  } >"$d/src/display/video.cpp"
  printf 'int show();\nint core_mode() { return 2; }\nint run() { return show(); }\n' >"$d/src/core/main.cpp"
}

build() {  # DIR SHARED(ON/OFF): the build's output in DIR/log, its status returned
  cmake -S "$1" -B "$1/build" -DCMAKE_CXX_COMPILER="$cxx" -DSOLKAVER_SHARED_MODULES="$2" >"$1/log" 2>&1 &&
    cmake --build "$1/build" >>"$1/log" 2>&1
}

make_tree "$work/clean" 0
if build "$work/clean" ON; then echo "ok: the tree without the call builds shared"
else echo "FAIL: the tree without the call does not build:"; cat "$work/clean/log"; failed=1; fi

make_tree "$work/up" 1
if build "$work/up" ON; then echo "FAIL: display calling core links as shared modules"; failed=1
elif grep -q "undefined reference to .core_mode" "$work/up/log"; then echo "ok: display calling core fails to link"
else echo "FAIL: the build failed, but not on the call upwards:"; cat "$work/up/log"; failed=1; fi

make_tree "$work/static" 1
if build "$work/static" OFF; then echo "ok: static libraries let the same call through"
else echo "FAIL: the static build failed:"; cat "$work/static/log"; failed=1; fi
exit $failed
