# make        builds build/rovat
# make run    builds and starts it in this terminal
# make test   builds and runs every test
# make bench  builds the benchmarks optimised in build-bench and runs them
BUILD   ?= build
JOBS    ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all run test bench deps clean

all: $(BUILD)/rovat

$(BUILD)/rovat: deps FORCE
	@test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j$(JOBS)

deps:
	@scripts/deps.sh build test

run: $(BUILD)/rovat
	$(BUILD)/rovat

test: $(BUILD)/rovat
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

bench:
	@scripts/deps.sh build bench
	cmake -S . -B build-bench -DROVAT_BENCH=ON -DROVAT_TESTS=OFF -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build build-bench -j$(JOBS) --target rovat_bench
	build-bench/bench/rovat_bench

clean:
	rm -rf $(BUILD) build-bench

FORCE:
