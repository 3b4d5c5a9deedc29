# `make run` and `make test` install what is missing, build, and then run the editor or every test.
SHELL := /bin/bash
BUILD_DIR ?= build

.PHONY: run test deps-run deps-test ui host check-ui clean bench conformance

run: deps-run ui host
	@bash scripts/run.sh "$(BUILD_DIR)"

test: deps-test ui host
	@bash scripts/test.sh "$(BUILD_DIR)"

deps-run:
	@bash scripts/install-deps.sh run

deps-test:
	@bash scripts/install-deps.sh test

ui:
	npm run build

# The host is built only once its sources exist.
host:
	@if [ -f CMakeLists.txt ]; then \
	  cmake -S . -B "$(BUILD_DIR)" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null && \
	  cmake --build "$(BUILD_DIR)" -j"$$(nproc)"; \
	fi

bench: deps-test
	npm run bench

conformance: deps-test
	npm run conformance

clean:
	rm -rf dist "$(BUILD_DIR)" test-output
