# Two commands do everything:
#   make run   builds the program and starts it in this terminal
#   make test  builds everything with the sanitizers and runs every test
#   make bench measures the program beside vim, nano and mcedit (not a test)
# Only those check for (and install) the packages; a bare make just builds.
# The tests check the outputs with their real consumers: python3-dbf and
# Perl's XBase write DBF files, ansilove paints the ANS and IMG files, iconv
# (libc-bin) converts the CP437 texts; gcc builds Harbour, which compiles and
# runs the generated programs.
DEPS = g++ gcc cmake make pkg-config libgtest-dev libvterm-dev tmux python3 python3-dbf libdbd-xbase-perl ansilove libc-bin
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_ARGS ?=
# No "Entering directory" lines from the builds below.
MAKEFLAGS += --no-print-directory

.PHONY: all run build test bench deps clean fuzz soak install harbour

all: build

deps:
	@missing=""; for p in $(DEPS); do dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then apt-get update && apt-get install -y $$missing; \
	  else echo "Please install:$$missing  (sudo apt-get install$$missing)"; exit 1; fi; \
	fi

build:
	cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTS=OFF $(CMAKE_ARGS) >/dev/null
	cmake --build build/release -j $(JOBS)

# PREFIX/bin/solkaver, PREFIX/share/solkaver/solkaver.hlp and the manual page
# PREFIX/share/man/man1/solkaver.1; DESTDIR stages the tree for a package.
PREFIX ?= /usr/local
DESTDIR ?=
install: build
	DESTDIR="$(DESTDIR)" cmake --install build/release --prefix "$(PREFIX)"

# Exit status 1 is how the program always ends (Esc, then Y): not a failure.
run: deps build
	@./build/release/solkaver || [ $$? -eq 1 ]

# Warnings are errors here (WERROR=OFF to look past them). After ctest the
# tests run once more as a single process, so that state one test leaves
# behind for the next shows. build/shared only builds (unoptimised, no tests):
# each folder a shared library linked with --no-undefined, so that a call
# from a folder to one above it fails to link.
WERROR ?= ON
test: deps harbour
	cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON -DWERROR=$(WERROR) $(CMAKE_ARGS) >/dev/null
	cmake --build build/test -j $(JOBS)
	cmake -S . -B build/shared -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0 -DBUILD_TESTS=OFF \
	  -DSOLKAVER_SHARED_MODULES=ON -DWERROR=$(WERROR) $(CMAKE_ARGS) >/dev/null
	cmake --build build/shared -j $(JOBS)
	cd build/test && ctest --output-on-failure -j $(JOBS)
	cd build/test && ./solkaver_tests --gtest_brief=1

# The Harbour compiler, which compiles and runs the programs SOLKAVER writes
# in the tests: built once from HARBOUR_SRC into build/harbour (its script
# returns at once when it is there). The tests find hbmk2 through HARBOUR_BIN,
# build/harbour/bin or PATH, and skip (saying so) without it.
HARBOUR_SRC ?= ../shared/harbour
harbour:
	@if [ -x build/harbour/bin/hbmk2 ]; then :; \
	elif [ -x "$(HARBOUR_SRC)/build.sh" ]; then \
	  echo "Building Harbour from $(HARBOUR_SRC) into build/harbour (once, about a minute)"; \
	  "$(HARBOUR_SRC)/build.sh" build/harbour $(JOBS) >/dev/null; fi
	@if [ -x "$${HARBOUR_BIN:-/nonexistent}/hbmk2" ] || [ -x build/harbour/bin/hbmk2 ] || command -v hbmk2 >/dev/null; then \
	  echo "Harbour tests: will run (hbmk2 found)"; \
	else echo "Harbour tests: SKIPPED - no hbmk2 (set HARBOUR_BIN, or put the Harbour source in $(HARBOUR_SRC))"; fi

bench: deps
	@$(MAKE) deps DEPS="libbenchmark-dev python3 vim nano mc strace"
	cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTS=OFF -DBUILD_BENCH=ON >/dev/null
	cmake --build build/bench -j $(JOBS)
	python3 bench/pty_bench.py --build build/bench

clean:
	rm -rf build

# Each fuzz target runs for FUZZ_SECONDS (FUZZ_TARGETS picks some: names of
# fuzz/*.cpp). New inputs gather in build/fuzz/corpus/NAME; a fault stops the
# run and leaves its input in build/fuzz/findings/NAME/.
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?= $(filter-out fuzz replay_main,$(basename $(notdir $(wildcard fuzz/*.cpp))))
FUZZ_DEPS = clang-14 libclang-rt-14-dev
# The largest input of each target, so that inputs can grow to the biggest
# file of its format: an Info file of a full design with its texts, a DBF
# header of any length its header word allows, a 50-row KPX or MEM file, the
# whole help file (a byte more than each: the targets' first byte picks).
FUZZ_MAX_LEN_info_file = 65536
FUZZ_MAX_LEN_design_writers = 65536
FUZZ_MAX_LEN_dbf_header = 65536
FUZZ_MAX_LEN_screen_files = 9000
FUZZ_MAX_LEN_clipper_mem = 9000
FUZZ_MAX_LEN_help_file = 8192
FUZZ_MAX_LEN_key_decoder = 4096
FUZZ_MAX_LEN_key_notation = 4096
FUZZ_MAX_LEN_prg_reader = 65536
fuzz:
	@$(MAKE) deps DEPS="$(DEPS) $(FUZZ_DEPS)"
	CXX=clang++-14 cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFUZZ=ON -DBUILD_TESTS=OFF $(CMAKE_ARGS) >/dev/null
	cmake --build build/fuzz -j $(JOBS) $(addprefix --target fuzz_,$(FUZZ_TARGETS))
	@lens="$(foreach x,$(FUZZ_TARGETS),$(x)=$(or $(FUZZ_MAX_LEN_$(x)),4096))"; \
	for t in $(FUZZ_TARGETS); do \
	  mkdir -p build/fuzz/corpus/$$t build/fuzz/findings/$$t; \
	  n=$$(for kv in $$lens; do [ "$${kv%%=*}" = "$$t" ] && echo "$${kv#*=}"; done); \
	  echo "== fuzz_$$t for $(FUZZ_SECONDS) s, inputs up to $$n bytes"; \
	  build/fuzz/fuzz_$$t -max_total_time=$(FUZZ_SECONDS) -max_len=$$n -timeout=10 -print_final_stats=1 \
	    -artifact_prefix=build/fuzz/findings/$$t/ $(FUZZ_ARGS) \
	    build/fuzz/corpus/$$t fuzz/corpus/$$t 2>build/fuzz/$$t.log \
	    || { tail -n 60 build/fuzz/$$t.log; echo "fuzz_$$t: finding in build/fuzz/findings/$$t/"; exit 1; }; \
	  grep -E "stat::number_of_executed_units|stat::peak_rss_mb" build/fuzz/$$t.log; \
	done

# Random key sessions on every adapter with the design checked after every
# command and its tables at every key wait, in a directory of DBF, damaged
# and foreign files, writes failing at random: SOAK_KEYS keys per adapter,
# sessions with new seeds until SOAK_SECONDS have passed (0: one session),
# from SOAK_SEED on. Each adapter ends with a line of what the sessions met.
SOAK_KEYS ?= 1000000
SOAK_SECONDS ?= 0
SOAK_SEED ?= 1
soak: deps
	cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON $(CMAKE_ARGS) >/dev/null
	cmake --build build/test -j $(JOBS) --target solkaver_tests
	SOLKAVER_SOAK_KEYS=$(SOAK_KEYS) SOLKAVER_SOAK_SECONDS=$(SOAK_SECONDS) SOLKAVER_SOAK_SEED=$(SOAK_SEED) \
	  build/test/solkaver_tests --gtest_filter='RandomSessions.*'
