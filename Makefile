# Entry points: `make demo` runs the demo, `make test` runs every test.
BUILD      ?= build
BENCHBUILD ?= build-bench
FUZZBUILD  ?= build-fuzz
# `make fuzz`: seconds per target, and which targets (default: all of tests/fuzz).
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?= $(basename $(notdir $(wildcard tests/fuzz/*.cpp)))
JOBS       ?= $(shell nproc)
# Sanitizer builds: keep the leak checker's suppression summary out of the output.
export LSAN_OPTIONS ?= print_suppressions=0

# Debian packages the build needs; installed only when missing.
PACKAGES = cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev \
           zlib1g-dev libffi-dev libexpat1-dev libcairo2-dev libfreetype-dev libfontconfig-dev \
           libpng-dev libjpeg-dev libgif-dev libxlsxwriter-dev libminizip-dev python3 fonts-dejavu-core \
           fonts-liberation2 libx11-dev libxtst-dev xvfb fp-compiler \
           libsqlite3-dev mold libharfbuzz-dev libfribidi-dev fonts-droid-fallback fonts-freefont-ttf fonts-alee

# Packages only the benchmarks need (their peers: Python 3's csv and sqlite3 modules, Lua).
BENCH_PACKAGES = python3 lua5.4
# Only `make fuzz` needs these (clang with libFuzzer and its sanitizer run-times).
FUZZ_PACKAGES = clang libclang-rt-dev

# Demo programs that take the output folder as their one argument; a family
# adds its own in mk/<family>.mk (DEMOS += ...).
DEMOS = controlsdemo dbctrlsdemo gridexportdemo kxdbeditsdemo fieldctrlsdemo lookupdemo dbgriddemo

# Each family may add Debian packages (PACKAGES += ...) and demos in mk/<family>.mk.
-include mk/*.mk

.PHONY: deps bench-deps fuzz-deps test bench fuzz demo clean

# Installs the Debian packages of the list given that are missing.
define install_missing
	@missing=""; for p in $(1); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  SUDO=""; [ "$$(id -u)" -ne 0 ] && SUDO=sudo; \
	  $$SUDO apt-get update -qq && DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -qq $$missing; \
	fi
endef

deps:
	$(call install_missing,$(PACKAGES))

fuzz-deps: deps
	$(call install_missing,$(FUZZ_PACKAGES))

# `make test` compiles each library and test family in a few large batches: the
# inline code of the headers is then compiled once per batch, which on a machine
# with few cores nearly halves the build. A test family gets batches of at most
# about 36 files (a small family compiles in one). Development folders
# configured by hand keep the small batches, which rebuild faster after a change.
UNITY_ARGS ?= -DKX_UNITY_LIB_BATCH=32 -DKX_UNITY_TEST_BATCH=36

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKX_SANITIZE=ON -DKX_BUILD_TESTS=ON $(UNITY_ARGS)

test: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)

bench-deps:
	$(call install_missing,$(BENCH_PACKAGES))

bench: deps bench-deps
	cmake -S . -B $(BENCHBUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DKX_BUILD_TESTS=OFF -DKX_BUILD_BENCH=ON
	cmake --build $(BENCHBUILD) -j $(JOBS)
	@for b in $(BENCHBUILD)/bench-*; do echo "== $$b"; $$b || exit 1; done

# Each fuzz target runs FUZZ_SECONDS on a working corpus seeded from
# tests/fuzz/corpus/<target>; crashing inputs land in $(FUZZBUILD)/findings/<target>/.
fuzz: fuzz-deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZBUILD) -G Ninja -DCMAKE_BUILD_TYPE= \
	  -DCMAKE_CXX_FLAGS="-O1 -g" -DCMAKE_C_FLAGS="-O1 -g" -DKX_BUILD_TESTS=OFF -DKX_BUILD_FUZZ=ON
	cmake --build $(FUZZBUILD) -j $(JOBS) --target fuzz-all
	@for t in $(FUZZ_TARGETS); do \
	  echo "== fuzz-$$t ($(FUZZ_SECONDS) s)"; \
	  mkdir -p $(FUZZBUILD)/corpus/$$t $(FUZZBUILD)/findings/$$t; \
	  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 KX_REGISTRY_MEMORY=0 \
	  $(FUZZBUILD)/fuzz-$$t -max_total_time=$(FUZZ_SECONDS) -timeout=20 -rss_limit_mb=2048 -max_len=8192 \
	    -print_final_stats=1 -artifact_prefix=$(FUZZBUILD)/findings/$$t/ \
	    $(FUZZBUILD)/corpus/$$t tests/fuzz/corpus/$$t || exit 1; \
	done

# The interpreter against Free Pascal on fresh random programs for
# DIFF_SECONDS (after the fixed seeds); DIFF_SEED picks the first seed.
DIFF_SECONDS ?= 600
differential: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target test-interpreter
	cd $(BUILD) && KX_DIFF_SECONDS=$(DIFF_SECONDS) $(if $(DIFF_SEED),KX_DIFF_SEED=$(DIFF_SEED)) \
	  ./test-interpreter --gtest_filter='Differential.*'

demo: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target demo formdemo $(DEMOS)
	$(BUILD)/demo
	$(BUILD)/formdemo $(CURDIR)/$(BUILD)/formdemo.png
	@for d in $(DEMOS); do echo "== $$d"; $(BUILD)/$$d $(CURDIR)/$(BUILD) || exit 1; done

clean:
	rm -rf $(BUILD) $(BENCHBUILD) $(FUZZBUILD)
