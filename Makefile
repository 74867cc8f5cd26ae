# The two everyday commands: `make run` and `make test`. Both install what is missing first.

JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
ifeq ($(SANITIZE),1)
  BUILD ?= build-san
  CMAKE_FLAGS += -DTARVIK_SANITIZE=ON
  export LSAN_OPTIONS = suppressions=$(CURDIR)/tests/sanitizer-leaks.supp
else ifeq ($(SANITIZE),thread)
  BUILD ?= build-tsan
  CMAKE_FLAGS += -DTARVIK_SANITIZE=thread
else
  BUILD ?= build
endif
BENCH_BUILD ?= build-bench
# Seconds one bench may run; one past it is stopped, said so, and the others still run.
BENCH_LIMIT ?= 900

.PHONY: setup configure build test run bench clean check-format check-includes check-clang fuzz

setup:
	@scripts/setup

configure: setup
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build check-format
	@cd $(BUILD) && ctest --output-on-failure --timeout 300 -j $(JOBS)

run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target app
	@scripts/run $(BUILD)

bench:
	@scripts/setup bench
	@cmake -S . -B $(BENCH_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVIK_TESTS=OFF -DTARVIK_BENCH=ON >/dev/null
	@cmake --build $(BENCH_BUILD) -j $(JOBS)
	@status=0; for b in $(BENCH_BUILD)/bench/bench_*; do \
	  [ -x "$$b" ] || continue; \
	  timeout --kill-after=30 $(BENCH_LIMIT) "$$b"; code=$$?; \
	  if [ $$code -eq 124 ] || [ $$code -eq 137 ]; then echo "$$b did not end within $(BENCH_LIMIT) s and was stopped"; fi; \
	  [ $$code -eq 0 ] || status=1; \
	done; exit $$status

# Every tracked C++ file follows .clang-format.
check-format: setup
	@git ls-files -z '*.cpp' '*.hpp' '*.h' | xargs -0 -r clang-format --dry-run -Werror

# Precompiled headers and unity builds hide a missing #include: a file compiles because another one
# included the header before it. This build has both off, so every file must include what it uses.
check-includes: setup
	@cmake -S . -B build-includes -G Ninja -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON -DTARVIK_UNITY_BUILD=OFF \
	  -DTARVIK_BENCH=ON >/dev/null
	@cmake --build build-includes -j $(JOBS)

# Every translation unit compiled by clang as well, syntax only (see scripts/check-clang).
check-clang: setup
	@JOBS=$(JOBS) scripts/check-clang

# Each fuzz target runs for FUZZ_SECONDS on its corpus in build-fuzz/corpus/, seeded from the test
# fixtures and from the inputs kept in tests/fuzz-regressions/. A failing input is written to
# build-fuzz/failures/<target>/; keep it in tests/fuzz-regressions/<target>/ with the fix.
FUZZ_SECONDS ?= 60
fuzz:
	@scripts/setup fuzz
	@CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DTARVIK_FUZZ=ON -DTARVIK_SANITIZE=ON -DTARVIK_TESTS=OFF \
	  >/dev/null
	@cmake --build build-fuzz -j $(JOBS) --target fuzzers
	@while read -r executable name seeds; do \
	  mkdir -p build-fuzz/corpus/$$name build-fuzz/failures/$$name; \
	  kept=tests/fuzz-regressions/$$name; [ -d $$kept ] || kept=; \
	  echo "fuzz: $$name for $(FUZZ_SECONDS) s"; \
	  build-fuzz/fuzz/$$executable -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
	    -artifact_prefix=build-fuzz/failures/$$name/ build-fuzz/corpus/$$name $$kept $$seeds || exit 1; \
	done < build-fuzz/fuzz/targets.txt

clean:
	@rm -rf build build-san build-tsan build-includes build-clang build-fuzz $(BENCH_BUILD)
