# make        builds build/rovat
# make run    builds and starts it in this terminal
# make test   builds and runs every test
BUILD   ?= build
JOBS    ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all run test deps clean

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

clean:
	rm -rf $(BUILD)

FORCE:
