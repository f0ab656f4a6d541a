# make run  : install what is missing, build the program alone, start it (under xvfb-run when there
#             is no display)
# make test : install what is missing, build, run every test (release build, then ASan+UBSan
#             build, then a short run of every fuzz target over its seeds)
BUILD    ?= build
ASAN     ?= build-asan
FUZZ     ?= build-fuzz
JOBS     ?= $(shell nproc)
ARGS     ?=

.PHONY: run test deps build build-asan build-fuzz test-release test-asan test-fuzz bench clean

deps:
	@scripts/install-deps

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release

$(ASAN)/build.ninja:
	cmake -S . -B $(ASAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DIVELORN_SANITIZE=ON -DIVELORN_BENCH=OFF

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

build-asan: deps $(ASAN)/build.ninja
	cmake --build $(ASAN) -j $(JOBS)

# The libFuzzer targets need clang; only they are built (and the libraries under them).
$(FUZZ)/build.ninja:
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ) -G Ninja -DIVELORN_FUZZ=ON -DIVELORN_SANITIZE=ON \
		-DIVELORN_BENCH=OFF

build-fuzz: deps $(FUZZ)/build.ninja
	cmake --build $(FUZZ) -j $(JOBS) --target fuzz

# Only the program: the tests and benchmarks wait for `make test` and `make bench`.
run: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target ivelorn
	@if [ -n "$$DISPLAY" ] || [ -n "$$WAYLAND_DISPLAY" ]; then \
		$(BUILD)/ivelorn $(ARGS); \
	else \
		xvfb-run -a -s "-screen 0 1920x1080x24" $(BUILD)/ivelorn $(ARGS); \
	fi

test-release: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# intercept_tls_get_addr=0: GCC 12's leak checker misreads the dynamic TLS ranges of libraries
# loaded at run time (the OpenGL driver's among them) under Debian 12's glibc, and its tracer then
# crashes at exit in about half the window runs ("Tracer caught signal 11").
test-asan: build-asan
	ASAN_OPTIONS=detect_leaks=1:intercept_tls_get_addr=0 UBSAN_OPTIONS=print_stacktrace=1 \
		LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
		ctest --test-dir $(ASAN) --output-on-failure -j $(JOBS) --label-exclude looks

# Each target for a few seconds over its seeds: that they build and hold, not a search.
test-fuzz: build-fuzz
	scripts/fuzz-smoke $(FUZZ) 2

test: test-release test-asan test-fuzz

bench: build
	@for b in $(BUILD)/bench/*_bench; do $$b; done

clean:
	rm -rf $(BUILD) $(ASAN) $(FUZZ)
