# `make run` and `make test` install what is missing, build, and then run the editor or every test.
SHELL := /bin/bash
BUILD_DIR ?= build
# The end-to-end suites run once against a build with AddressSanitizer.
ASAN_BUILD_DIR ?= build-asan

.PHONY: run test deps-run deps-test ui host host-config program host-asan check-ui clean bench conformance

run: deps-run ui program
	@bash scripts/run.sh "$(BUILD_DIR)"

test: deps-test ui host host-asan
	@E2E_BUILD_DIR="$(ASAN_BUILD_DIR)" bash scripts/test.sh "$(BUILD_DIR)"

deps-run:
	@bash scripts/install-deps.sh run

deps-test:
	@bash scripts/install-deps.sh test

# The UI is built again only when one of its inputs is newer than the last build (or dist/ is
# gone); the build rewrites only the files of dist/ whose content changed.
UI_STAMP := node_modules/.cache/dreva-ui.stamp
UI_INPUTS := $(shell find ui scripts/generate.mjs scripts/generators scripts/sync-dist.mjs vite.config.ts \
  tsconfig.json package.json package-lock.json -type f ! -name '*.generated.*' 2>/dev/null)

ui: $(UI_STAMP)

$(UI_STAMP): $(UI_INPUTS) $(if $(wildcard dist/index.html),,FORCE)
	npm run build
	@mkdir -p $(@D) && touch $@

.PHONY: FORCE
FORCE:

# The host is built only once its sources exist; CMake configures a build folder once and
# reconfigures it by itself when its lists change.
host-config:
	@if [ -f CMakeLists.txt ] && [ ! -f "$(BUILD_DIR)/CMakeCache.txt" ]; then \
	  cmake -S . -B "$(BUILD_DIR)" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null; \
	fi

# Everything: the program, the test build and the host tests.
host: host-config
	@if [ -f CMakeLists.txt ]; then cmake --build "$(BUILD_DIR)" -j"$$(nproc)"; fi

# The program alone, for `make run`.
program: host-config
	@if [ -f CMakeLists.txt ]; then cmake --build "$(BUILD_DIR)" -j"$$(nproc)" --target dreva-markdown; fi

# What the end-to-end suites start, built with AddressSanitizer.
host-asan:
	@if [ -f CMakeLists.txt ]; then \
	  [ -f "$(ASAN_BUILD_DIR)/CMakeCache.txt" ] || cmake -S . -B "$(ASAN_BUILD_DIR)" \
	    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDREVA_SANITIZE=address >/dev/null; \
	  cmake --build "$(ASAN_BUILD_DIR)" -j"$$(nproc)" --target dreva-markdown dreva-markdown-test dreva-gtk-tests; \
	fi

bench: deps-test
	npm run bench

conformance: deps-test
	npm run conformance

clean:
	rm -rf dist "$(BUILD_DIR)" "$(ASAN_BUILD_DIR)" test-output "$(UI_STAMP)"
