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

.PHONY: bench
bench: deps
	@cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) -DNOOKERY_BUILD_BENCH=ON >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target nookery_bench
	@QT_QPA_PLATFORM=offscreen $(BUILD_DIR)/bench/nookery_bench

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

clean:
	@rm -rf $(BUILD_DIR)
