# Thin wrapper over CMake: `make run` starts the logger in run/, `make test` runs every test.
BUILD        ?= build
ASAN_BUILD   ?= build-asan
JOBS         ?= $(shell nproc)
DEB_PACKAGES := cmake g++ make pkg-config libncurses-dev libgtest-dev libgmock-dev \
                libbenchmark-dev libasound2-dev libcw-dev tmux groff-base libhamlib-dev \
                libhamlib-utils cwdaemon hamradio-files libcurl4-openssl-dev libxml2-dev libssl-dev \
                iproute2 nftables
ARGS         ?= TEST
FUZZ_BUILD   ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_PACKAGES := clang libclang-rt-dev


PREFIX       ?= /usr/local
# What `make install` puts under PREFIX (and `make uninstall` takes away).
INSTALLED    := bin/varno share/man/man1/varno.1 share/varno/VARNOC.DAT

.PHONY: all deps readers build run test test-shuffled test-asan fuzz proofs bench bench-station-loss install uninstall screenshot clean

all: build

# Installs the Debian build packages that are missing (as root), or says which are needed.
deps:
	@missing=""; for p in $(DEB_PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "Installing:$$missing"; \
	    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
	  else \
	    echo "Missing build packages. Install them with:"; \
	    echo "  sudo apt-get install$$missing"; exit 1; \
	  fi; \
	fi

# The independent readers the export tests run over the written files (trustedqsl's
# Cabrillo reader, the npm package adif-parser-ts). Without them those tests are skipped.
readers:
	bash tests/export/readers/install

$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# A scratch contest directory holding the bundled prefix table.
run: build
	@mkdir -p run
	@cp -n data/VARNOC.DAT run/ 2>/dev/null || true
	cd run && ../$(BUILD)/varno $(ARGS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Every test program once more in a shuffled order; the seed is printed so that a failing
# order can be run again with SEED=N.
ifndef SEED
SEED := $(shell od -An -N2 -tu2 /dev/urandom | tr -d ' ')
endif
test-shuffled: build
	@echo "Shuffled test order, seed $(SEED)"
	@cd $(BUILD) && for t in test_*; do \
	  [ -x "$$t" ] && [ -f "$$t" ] || continue; \
	  ./$$t --gtest_shuffle --gtest_random_seed=$(SEED) --gtest_brief=1 > $$t.shuffled.log 2>&1 \
	    || { cat $$t.shuffled.log; echo "$$t failed in the order of seed $(SEED)"; exit 1; }; \
	done; echo "All test programs passed in the order of seed $(SEED)"

test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DVARNO_SANITIZE=ON -DVARNO_BENCHMARKS=OFF
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)

# The libFuzzer targets of tests/fuzz/, built with clang and the address and undefined
# sanitizers, each run for FUZZ_SECONDS (all at once); fails on any finding.
fuzz:
	@$(MAKE) --no-print-directory deps DEB_PACKAGES="$(DEB_PACKAGES) $(FUZZ_PACKAGES)"
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DVARNO_FUZZ=ON -DVARNO_BENCHMARKS=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers
	tests/fuzz/run_fuzzers.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

# The real binary in tmux: at least 500 contacts and 50 SIGKILLs (after Enter, while
# typing, inside the quit rewrite) with nothing logged lost or torn; a second program on a
# held contest refused and 20 SIGKILLs inside RULES changes with the log and the .RUL
# agreeing after each; then a minute of random terminal input with nothing logged, no
# crash and no hang.
PROOF_SECONDS ?= 60
proofs: build
	$(BUILD)/proof_crash $(BUILD)/varno $(BUILD)/libslow_rewrite.so data/VARNOC.DAT 500 50
	$(BUILD)/proof_contest $(BUILD)/varno $(BUILD)/libslow_rewrite.so data/VARNOC.DAT 20
	$(BUILD)/proof_input $(BUILD)/varno data/VARNOC.DAT $(PROOF_SECONDS)

# cyclictest (rt-tests) runs beside the tick's own figures in bench_tick; bench_summary
# comes last: the figures a change must keep, each beside its goal.
bench: build
	@command -v cyclictest > /dev/null || { [ "$$(id -u)" = 0 ] && apt-get install -y -qq rt-tests; } || \
	  echo "bench_tick compares with cyclictest: sudo apt-get install rt-tests"
	@for b in $(BUILD)/bench_*; do case "$${b##*/}" in bench_summary|bench_station_loss) ;; \
	  *) echo "== $$b"; $$b;; esac; done
	@echo "== $(BUILD)/bench_summary"; $(BUILD)/bench_summary

# The station network's delivery under a tenth of the packets lost on every link: three
# hosts in network namespaces (root, ip and nft; skipped without them), a few minutes of
# logging on each, the p50/p95/max from a contact's completion to every other host's log.
# Apart from `make bench` (it builds hosts and takes minutes); BENCH_CONTACTS per host.
BENCH_CONTACTS ?= 60
bench-station-loss: build
	$(BUILD)/bench_station_loss $(BENCH_CONTACTS)

# The program, its manual page and the prefix table under PREFIX (DESTDIR for packaging).
install: build
	cmake --install $(BUILD) --prefix $(DESTDIR)$(PREFIX)

uninstall:
	rm -f $(addprefix $(DESTDIR)$(PREFIX)/,$(INSTALLED))
	rmdir $(DESTDIR)$(PREFIX)/share/varno 2>/dev/null || true

# The README's picture of the entry screen, made from a real run (see tools/screenshot.sh).
screenshot: build
	tools/screenshot.sh $(BUILD)/varno docs/screenshot.png

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
