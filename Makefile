# Orvane: `make run` sets up, builds and starts the application;
# `make test` sets up, builds and runs every test layer.
JOBS ?= $(shell nproc)
BUILD := build
ASAN_BUILD := build/asan
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=Release

.PHONY: all setup ui-deps ui build asan run test test-unit test-startup test-page test-e2e test-browser bench clean

all: build

setup:
	@bash scripts/setup.sh

ui/node_modules/.package-lock.json: ui/package-lock.json
	cd ui && npm ci --no-audit --no-fund --loglevel=error
	@touch $@

tests/node_modules/.package-lock.json: tests/package-lock.json
	cd tests && npm ci --no-audit --no-fund --loglevel=error
	@touch $@

ui-deps: setup ui/node_modules/.package-lock.json

ui: ui-deps
	cd ui && npm run --silent build -- --logLevel warn

build: ui
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DORVANE_BUILD_APP=ON >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

# The unit tests under the address and undefined-behaviour sanitizers, in a
# build of their own without the window.
asan: ui
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DORVANE_SANITIZE=ON -DORVANE_BUILD_APP=OFF >/dev/null
	cmake --build $(ASAN_BUILD) -j $(JOBS) --target orvane_unit_tests

run: build
	./$(BUILD)/orvane

test: build asan tests/node_modules/.package-lock.json
	$(MAKE) --no-print-directory test-unit test-startup test-page test-browser test-e2e

test-unit:
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -R '^unit$$'
	ctest --test-dir $(BUILD) --output-on-failure -R '^capped_memory$$'

test-startup:
	ctest --test-dir $(BUILD) --output-on-failure -R '^startup_'

test-page:
	cd ui && npx vitest run

test-browser:
	cd tests && node --test --test-concurrency=1 --test-reporter=spec browser/

test-e2e:
	bash tests/e2e/run.sh

bench: build
	bash bench/run.sh

clean:
	rm -rf $(BUILD) ui/dist
