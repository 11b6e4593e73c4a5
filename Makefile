# Two commands do everything:
#   make run   builds the program and starts it in this terminal
#   make test  builds everything with the sanitizers and runs every test
#   make bench measures the program beside vim, nano and mcedit (not a test)
# Only those check for (and install) the packages; a bare make just builds.
# The tests check the outputs with their real consumers: python3-dbf and
# Perl's XBase write DBF files, ansilove paints the ANS and IMG files, iconv
# (libc-bin) converts the CP437 texts, man (man-db) renders the manual pages;
# gcc builds Harbour (third_party/harbour), which compiles and runs the
# generated programs.
DEPS = g++ gcc cmake make pkg-config libgtest-dev libvterm-dev tmux python3 python3-dbf libdbd-xbase-perl ansilove libc-bin man-db
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_ARGS ?=
# No "Entering directory" lines from the builds below.
MAKEFLAGS += --no-print-directory

.PHONY: all run build test bench deps clean fuzz soak install harbour install-harbour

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

# Warnings are errors here (WERROR=OFF to look past them). Each step writes
# its output into a log under build/ and prints one line, or, when it fails,
# the lines that say why. The tests print one line per failing test and a
# summary. After ctest the tests run once more as a single process, in an
# order shuffled by SEED (printed; SEED=N repeats an order), so that state one
# test leaves behind for the next shows. build/shared only builds
# (unoptimised, no tests): each folder a shared library linked with
# --no-undefined, so that a call from a folder to one above it fails to link.
# Under make test the Harbour tests never skip: no hbmk2 fails them.
WERROR ?= ON
SEED ?=
STEP = sh cmake/logged.sh
test: deps harbour
	@$(STEP) build/test-configure.log "configure build/test" \
	  cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON -DWERROR=$(WERROR) $(CMAKE_ARGS)
	@$(STEP) build/test-build.log "build build/test" cmake --build build/test -j $(JOBS)
	@$(STEP) build/shared-configure.log "configure build/shared" \
	  cmake -S . -B build/shared -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0 -DBUILD_TESTS=OFF \
	  -DSOLKAVER_SHARED_MODULES=ON -DWERROR=$(WERROR) $(CMAKE_ARGS)
	@$(STEP) build/shared-build.log "build build/shared" cmake --build build/shared -j $(JOBS)
	@SOLKAVER_REQUIRE_HARBOUR=1 sh cmake/run_tests.sh build/test $(JOBS) "$(SEED)"

# The Harbour compiler, which compiles and runs the programs SOLKAVER writes
# in the tests: built once from HARBOUR_SRC (the source shipped in
# third_party/harbour) into build/harbour; its script returns at once when it
# is there. HARBOUR_BIN names another Harbour's bin directory instead. A
# Harbour that cannot be built stops make test.
HARBOUR_SRC ?= third_party/harbour
harbour:
	@if [ -n "$${HARBOUR_BIN:-}" ]; then \
	  [ -x "$$HARBOUR_BIN/hbmk2" ] || { echo "HARBOUR_BIN=$$HARBOUR_BIN holds no hbmk2" >&2; exit 1; }; \
	  echo "Harbour: $$HARBOUR_BIN/hbmk2"; \
	elif [ -x build/harbour/bin/hbmk2 ]; then echo "Harbour: build/harbour/bin/hbmk2"; \
	else \
	  [ -x "$(HARBOUR_SRC)/build.sh" ] || { echo "No Harbour source in $(HARBOUR_SRC) (set HARBOUR_SRC or HARBOUR_BIN)" >&2; exit 1; }; \
	  echo "Building Harbour from $(HARBOUR_SRC) into build/harbour (once, about a minute)"; \
	  start=$$(date +%s); \
	  "$(HARBOUR_SRC)/build.sh" build/harbour $(JOBS) >/dev/null || { echo "The Harbour build failed" >&2; exit 1; }; \
	  echo "Harbour built in $$(( $$(date +%s) - start )) s: build/harbour/bin/hbmk2"; \
	fi

# Harbour for users (it is not in Debian): hbmk2, the compiler and the
# preprocessor in PREFIX/bin, the libraries in PREFIX/lib/harbour, the
# headers in PREFIX/include/harbour, the licence in PREFIX/share/doc/harbour.
# hbmk2 finds them from where it lies; the programs it builds are linked
# with them statically and need nothing installed to run.
install-harbour: harbour
	@h=$${HARBOUR_BIN:-build/harbour/bin}/..; d="$(DESTDIR)$(PREFIX)"; \
	mkdir -p "$$d/bin" "$$d/lib/harbour" "$$d/include/harbour" "$$d/share/doc/harbour" && \
	cp -R "$$h/bin/." "$$d/bin/" && cp -R "$$h/lib/." "$$d/lib/harbour/" && \
	cp -R "$$h/include/." "$$d/include/harbour/" && \
	cp "$(HARBOUR_SRC)/LICENSE.txt" "$$d/share/doc/harbour/" && \
	echo "Harbour installed: $$d/bin/hbmk2 (libraries in $$d/lib/harbour)"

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
