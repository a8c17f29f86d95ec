# Thin wrapper over CMake: `make run` plays the game, `make test` runs every test (with a keyring
# of its own), `make run-local` plays against a local Quillbay service.
BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all deps configure build run run-local test server clean

all: build

deps:
	@bash tools/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# Stops a target that opens a window when there is nowhere to show it.
define need_display
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "make $@: no display (DISPLAY and WAYLAND_DISPLAY are unset); try: xvfb-run -a -s '-screen 0 1280x1024x24' make $@"; \
	  exit 2; \
	fi
endef

run: deps
	$(need_display)
	@$(MAKE) --no-print-directory build
	@$(BUILD_DIR)/nookery

# The game against a local service of its own, with its own settings, data and keyring.
run-local: deps
	$(need_display)
	@$(MAKE) --no-print-directory build
	@bash tools/run-local.sh $(BUILD_DIR)

test: build
	@cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen LSAN_OPTIONS=suppressions=$(CURDIR)/tools/lsan.supp \
	  $(CURDIR)/tools/with-test-keyring.sh ctest --output-on-failure -j $(JOBS)

# Every offscreen benchmark with its table (each figure beside a bare window or a direct render
# measured in the same run), then the real-window rows in an Xvfb window of their own
# (bench/window/run.sh; skipped without Xvfb or on fewer than 4 cores). BENCH_FILTER picks
# benchmarks, e.g. make bench BENCH_FILTER=Tap; BENCH_WINDOW_ROWS picks real-window rows by name
# (tap next coldstart memory gallery idle); either set to none skips that kind.
BENCH_FILTER ?= .
BENCH_WINDOW_ROWS ?= .
.PHONY: bench
bench: deps
	@cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) -DNOOKERY_BUILD_BENCH=ON >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target nookery_bench nookery
	@[ "$(BENCH_FILTER)" = none ] || QT_QPA_PLATFORM=offscreen $(BUILD_DIR)/bench/nookery_bench --benchmark_filter='$(BENCH_FILTER)'
	@[ "$(BENCH_WINDOW_ROWS)" = none ] || bash bench/window/run.sh $(BUILD_DIR) '$(BENCH_WINDOW_ROWS)'

# The service under load on loopback only (127.x.y.z), bounded in time and count; prints its table.
.PHONY: bench-server
bench-server: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target quillbay-server quillbay-bench
	@$(BUILD_DIR)/server/quillbay-bench $(BUILD_DIR)/server/quillbay-server server/sample_packs 5

server: build
	@$(BUILD_DIR)/server/quillbay-server --packs server/sample_packs

# The Debian packages, nookery_<version>_<arch>.deb and quillbay-server_<version>_<arch>.deb,
# in $(BUILD_DIR); install with: apt-get install ./$(BUILD_DIR)/nookery_*.deb
.PHONY: package
package: build
	@cd $(BUILD_DIR) && cpack -G DEB

# One fuzz target under libFuzzer with ASan and UBSan (clang 14), e.g.
#   make fuzz FUZZ_TARGET=progress FUZZ_SECONDS=600
# Targets: progress account cloud_save catalog response excerpt build_url pack_zip server_request.
# New inputs go to $(FUZZ_BUILD_DIR)/corpus/<target>, crashes to $(FUZZ_BUILD_DIR)/crashes/<target>.
FUZZ_BUILD_DIR ?= build-fuzz
FUZZ_TARGET ?= progress
FUZZ_SECONDS ?= 60
.PHONY: fuzz
fuzz: deps
	@cmake -S . -B $(FUZZ_BUILD_DIR) -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
	  -DNOOKERY_SANITIZE=ON -DNOOKERY_BUILD_FUZZERS=ON -DNOOKERY_BUILD_FUZZ_REPLAY=OFF \
	  -DNOOKERY_BUILD_TESTS=OFF -DNOOKERY_BUILD_ART=OFF >/dev/null
	@cmake --build $(FUZZ_BUILD_DIR) -j $(JOBS) --target fuzz_$(FUZZ_TARGET)
	@mkdir -p $(FUZZ_BUILD_DIR)/corpus/$(FUZZ_TARGET) $(FUZZ_BUILD_DIR)/crashes/$(FUZZ_TARGET)
	@$(FUZZ_BUILD_DIR)/fuzz/fuzz_$(FUZZ_TARGET) -max_total_time=$(FUZZ_SECONDS) -timeout=20 -rss_limit_mb=4096 \
	  -print_final_stats=1 -dict=fuzz/dict/$(FUZZ_TARGET).dict \
	  -artifact_prefix=$(FUZZ_BUILD_DIR)/crashes/$(FUZZ_TARGET)/ \
	  $(FUZZ_BUILD_DIR)/corpus/$(FUZZ_TARGET) fuzz/corpus/$(FUZZ_TARGET)

# A million seeded actions of play on the controller without its views; prints the speed.
SOAK_ACTIONS ?= 1000000
SOAK_SEED ?= 1
.PHONY: soak
soak: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target nookery-soak
	@QT_QPA_PLATFORM=offscreen $(BUILD_DIR)/soak/nookery-soak --actions $(SOAK_ACTIONS) --seed $(SOAK_SEED)

# The whole suite, the fuzz corpora and regressions included, built with ASan and UBSan; any
# report of either fails it. The checks of shipped files (pictures, desktop files, packages) run
# in `make test` only: they test data, which a sanitizer does not look at. No strict_string_checks:
# it wants a terminator after the bytes strndup() was told to copy, which xkbcommon's reading of
# an X11 keymap (the real-window tests) rightly does not give.
CHECK_BUILD_DIR ?= build-check
.PHONY: check
check: deps
	@cmake -S . -B $(CHECK_BUILD_DIR) -DNOOKERY_SANITIZE=ON -DNOOKERY_BUILD_ART=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(CHECK_BUILD_DIR) -j $(JOBS)
	@cd $(CHECK_BUILD_DIR) && QT_QPA_PLATFORM=offscreen \
	  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tools/lsan.supp \
	  $(CURDIR)/tools/with-test-keyring.sh ctest --output-on-failure -j $(JOBS)

clean:
	@rm -rf $(BUILD_DIR)
