# The two everyday commands: `make run` and `make test`. Both install what is missing first.

JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
ifeq ($(SANITIZE),1)
  BUILD ?= build-san
  CMAKE_FLAGS += -DTARVIK_SANITIZE=ON
else
  BUILD ?= build
endif
BENCH_BUILD ?= build-bench

.PHONY: setup configure build test run bench clean

setup:
	@scripts/setup

configure: setup
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure --timeout 300 -j $(JOBS)

run: build
	@scripts/run $(BUILD)

# -O2 rather than -O3: GCC 12 raises false stringop-overflow warnings at -O3, and warnings are errors.
bench: setup
	@cmake -S . -B $(BENCH_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DTARVIK_TESTS=OFF \
	  -DTARVIK_BENCH=ON >/dev/null
	@cmake --build $(BENCH_BUILD) -j $(JOBS)
	@for b in $(BENCH_BUILD)/bench/bench_*; do [ -x "$$b" ] && "$$b" || exit 1; done

clean:
	@rm -rf build build-san $(BENCH_BUILD)
