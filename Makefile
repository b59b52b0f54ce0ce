# make        builds the programs, build/rovat and build/rovat-render (not the tests)
# make run    installs what the program needs, builds it and starts it in this terminal
# make test   builds the programs and the tests and runs every test
# make bench  builds the benchmarks optimised in build-bench and runs them
# make install / make uninstall   PREFIX (/usr/local) and DESTDIR honoured
# make test-sanitize   every test under ASan and UBSan, in build-sanitize/
# make fuzz    each libFuzzer target for FUZZ_SECONDS, in build-fuzz/
# make deb    the Debian package rovat_VERSION_ARCH.deb (built in a clean copy in DEB_BUILD)
# make bench-terminal   what a keystroke costs on the terminal, beside sc and nano (part of make bench)
# make bench-open-list  open-Old over 100,000 files: time and peak RSS, beside nano's browser (part of make bench)
# make format        applies .clang-format to every C++ file of src/ tests/ bench/ fuzz/
# make format-check  fails, naming the files, when any of them differs from .clang-format
# make lint          clang-tidy (.clang-tidy) over every file the build compiles
#
# A build tree keeps the CMAKE_FLAGS it was configured with (in
# .rovat-cmake-flags): CMAKE_FLAGS given again with another value configures
# it afresh with exactly those flags (CMAKE_FLAGS= for none); not given, the
# tree keeps what it has.
BUILD   ?= build
JOBS    ?= $(shell nproc)
CMAKE_FLAGS ?=
FLAGS_GIVEN := $(filter command line environment environment override override,$(origin CMAKE_FLAGS))

.PHONY: all run test test-configured bench bench-terminal bench-open-list clean install uninstall test-sanitize fuzz deb format format-check lint

# $(call configure,DIR,FLAGS[,ENV]) configures DIR the first time, and again
# from scratch when CMAKE_FLAGS is given and FLAGS differ from those it has.
define configure
@stamp='$(1)/.rovat-cmake-flags'; flags='$(2)'; \
if [ ! -f '$(1)/CMakeCache.txt' ]; then \
  $(3) cmake -S . -B '$(1)' $(2) && printf '%s\n' "$$flags" > "$$stamp"; \
elif [ -n '$(FLAGS_GIVEN)' ] && [ "$$(cat "$$stamp" 2>/dev/null)" != "$$flags" ]; then \
  echo "CMAKE_FLAGS changed: configuring $(1) afresh"; \
  $(3) cmake --fresh -S . -B '$(1)' $(2) && printf '%s\n' "$$flags" > "$$stamp"; \
fi
endef

all: $(BUILD)/rovat

$(BUILD)/rovat: FORCE
	@scripts/deps.sh build
	$(call configure,$(BUILD),$(CMAKE_FLAGS))
	cmake --build $(BUILD) -j$(JOBS) --target rovat rovat-render

run: $(BUILD)/rovat
	$(BUILD)/rovat

# A tree configured before GoogleTest was installed is configured again, so
# that it holds the tests.
test-configured: $(BUILD)/rovat
	@scripts/deps.sh build test
	@test -f $(BUILD)/tests/CTestTestfile.cmake || cmake $(BUILD)

test: test-configured
	cmake --build $(BUILD) -j$(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

bench:
	@scripts/deps.sh build bench
	$(call configure,build-bench,-DROVAT_BENCH=ON -DROVAT_TESTS=OFF -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS))
	cmake --build build-bench -j$(JOBS) --target rovat_bench
	build-bench/bench/rovat_bench
	@$(MAKE) --no-print-directory bench-terminal
	@$(MAKE) --no-print-directory bench-open-list

clean:
	rm -rf $(BUILD) build-bench $(SANITIZE_BUILD) $(FUZZ_BUILD) $(DEB_BUILD)

PREFIX  ?= /usr/local
install: $(BUILD)/rovat
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

uninstall:
	rm -f "$(DESTDIR)$(PREFIX)/bin/rovat" "$(DESTDIR)$(PREFIX)/bin/rovat-render" \
	      "$(DESTDIR)$(PREFIX)/share/man/man1/rovat.1" "$(DESTDIR)$(PREFIX)/share/man/man1/rovat-render.1"

# A sanitizer report ends the test that caused it, which then fails.
SANITIZE_BUILD ?= build-sanitize
SANITIZE_ENV = ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1 \
               UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1 \
               LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp:print_suppressions=0
test-sanitize:
	@scripts/deps.sh build test
	$(call configure,$(SANITIZE_BUILD),-DROVAT_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug $(CMAKE_FLAGS))
	cmake --build $(SANITIZE_BUILD) -j$(JOBS)
	cd $(SANITIZE_BUILD) && $(SANITIZE_ENV) ctest --output-on-failure -j$(JOBS)

FUZZ_BUILD   ?= build-fuzz
FUZZ_SECONDS ?= 300
# Long inputs from the start: a key script needs a few hundred keys to get deep.
FUZZ_FLAGS   ?= -len_control=0 -max_len=2048
FUZZ_TARGETS  = $(basename $(notdir $(wildcard fuzz/fuzz_*.cpp)))
fuzz:
	@scripts/deps.sh build test fuzz
	$(call configure,$(FUZZ_BUILD),-DROVAT_FUZZ=ON -DROVAT_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS),CC=clang CXX=clang++)
	cmake --build $(FUZZ_BUILD) -j$(JOBS) --target $(FUZZ_TARGETS)
	@# Absolute paths: the targets run the program in a scratch directory.
	@for t in $(FUZZ_TARGETS); do \
	  out=$(abspath $(FUZZ_BUILD)); mkdir -p $$out/corpus/$$t $$out/artifacts/$$t; \
	  echo "== $$t for $(FUZZ_SECONDS) s"; \
	  $$out/fuzz/$$t -max_total_time=$(FUZZ_SECONDS) $(FUZZ_FLAGS) -print_final_stats=1 -artifact_prefix=$$out/artifacts/$$t/ \
	      $$out/corpus/$$t $(CURDIR)/fuzz/corpus/$$t || exit 1; \
	done
bench-terminal: $(BUILD)/rovat
	@scripts/deps.sh bench
	python3 bench/keystroke_cost.py $(BUILD)/rovat --rounds $(BENCH_ROUNDS)
BENCH_ROUNDS ?= 5

# open-Old over 100,000 report files: time to the list and peak RSS, beside nano's browser.
bench-open-list: $(BUILD)/rovat
	python3 bench/open_list_cost.py $(BUILD)/rovat

FORMAT_FILES = $(shell find src tests bench fuzz -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
format:
	@scripts/deps.sh lint
	clang-format -i $(FORMAT_FILES)
format-check:
	@scripts/deps.sh lint
	@status=0; for f in $(FORMAT_FILES); do \
	  clang-format "$$f" | cmp -s - "$$f" || { echo "$$f"; status=1; }; \
	done; \
	[ $$status = 0 ] || echo "format-check: the files above differ from .clang-format; make format rewrites them" >&2; \
	exit $$status
# The headers are checked where the sources include them (HeaderFilterRegex);
# the tests are configured so that their files are checked too.
lint: test-configured
	@scripts/deps.sh lint
	run-clang-tidy -quiet -p $(BUILD) '$(CURDIR)/(src|tests|bench|fuzz)/'

# The package is built from a copy of the tracked files as they stand in the
# working tree (git ls-files), so nothing of a developer's build, its tests
# or a rovat.cfg left by make run reaches it; outside a git checkout, from
# everything but the build trees. Both the source and the binary package are
# built in DEB_BUILD; the .deb is copied to DEB_OUT. Two builds of the same
# files give the same .deb wherever and whenever they run (SOURCE_DATE_EPOCH
# is the changelog entry's date).
DEB_BUILD ?= build-deb
DEB_OUT   ?= .
deb:
	@scripts/deps.sh build deb
	rm -rf "$(DEB_BUILD)" && mkdir -p "$(DEB_BUILD)/rovat"
	if git -C "$(CURDIR)" rev-parse --is-inside-work-tree >/dev/null 2>&1; then \
	  git -C "$(CURDIR)" ls-files -z --cached | tar -C "$(CURDIR)" --null --ignore-failed-read -T - -cf -; \
	else \
	  tar -C "$(CURDIR)" --exclude='./build*' --exclude='./rovat_*' -cf - .; \
	fi | tar -C "$(DEB_BUILD)/rovat" -xf -
	@# Dated as the changelog entry, whenever the files were checked out.
	cd "$(DEB_BUILD)/rovat" && find . -exec touch -h -d "@$$(dpkg-parsechangelog -STimestamp)" {} + && \
	  dpkg-buildpackage -us -uc -j$(JOBS)
	cp "$(DEB_BUILD)"/rovat_*.deb "$(DEB_OUT)/"

FORCE:
