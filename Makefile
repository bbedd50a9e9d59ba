# make run    set up this Debian 12 machine, build, and start the kiosk
# make test   set up, build, and run every test
# make bench  print the benchmark figures (never fails on a figure)
# make package  build the Debian packages into build/packages/
# make soak   500 whole visits in the real window, memory every 50 (also run by make bench)
SHELL := /bin/bash
BUILD ?= build/host
JOBS ?= 2
KIOSK_SOURCES := $(shell find kiosk/src kiosk/public kiosk/index.html kiosk/vite.config.ts kiosk/visionAssets.ts kiosk/package.json scripts/assets/hand-landmarker-task.mjs -type f 2>/dev/null)

.PHONY: run test bench soak package setup build host kiosk test-host test-kiosk test-e2e test-smoke test-fuzz clean

run: setup build
	@scripts/run-kiosk.sh

test: setup build
	@scripts/test-all.sh

bench: setup build
	@scripts/bench.sh

soak: setup build
	@node e2e/bench/soak-window.mjs

package: setup kiosk
	@scripts/package.sh

setup:
	@scripts/setup.sh

build: kiosk host

kiosk: kiosk/dist/index.html

kiosk/dist/index.html: $(KIOSK_SOURCES) kiosk/node_modules/.vestora-installed
	@echo "build: interface"
	@cd kiosk && npm run --silent build >/dev/null

kiosk/node_modules/.vestora-installed: kiosk/package-lock.json
	@scripts/setup.sh

# Development and CI builds embed the development release key and trust its
# TLS certificate, made once under var/release/ by make-dev-key.sh; both are
# read only when the build is configured, so a new key configures it again. A
# release configures with -DVESTORA_RELEASE=ON and its own VESTORA_UPDATE_PUBKEY,
# _ENDPOINT and optional _CA_FILE (host/cmake/release.cmake).
$(BUILD)/CMakeCache.txt: var/release/minisign.pub.b64
	@cmake -S host -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@touch $@

var/release/minisign.pub.b64:
	@scripts/release/make-dev-key.sh >/dev/null || echo "build: no development release key: this build refuses every update" >&2

host: kiosk $(BUILD)/CMakeCache.txt
	@cmake --build $(BUILD) -j$(JOBS) -- --no-print-directory | { grep -vE '^(\[ *[0-9]+%\]|Consolidate compiler generated)' || true; }

clean:
	rm -rf build kiosk/dist
