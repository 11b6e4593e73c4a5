# Two commands do everything:
#   make run   builds the program and starts it in this terminal
#   make test  builds everything with the sanitizers and runs every test
# Only those two check for (and install) the packages; a bare make just builds.
DEPS = g++ cmake make pkg-config libgtest-dev libvterm-dev
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_ARGS ?=
# No "Entering directory" lines from the builds below.
MAKEFLAGS += --no-print-directory

.PHONY: all run build test deps clean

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

# Exit status 1 is how the program always ends (Esc, then Y): not a failure.
run: deps build
	@./build/release/solkaver || [ $$? -eq 1 ]

test: deps
	cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON $(CMAKE_ARGS) >/dev/null
	cmake --build build/test -j $(JOBS)
	cd build/test && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf build
