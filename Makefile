# Thin wrapper over CMake.  `make run` and `make test` set up a fresh
# Debian 12 machine by themselves (scripts/install-deps).
BUILD ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 120
# Fork mode: a finding is saved under $(FUZZ_BUILD)/fuzz-findings and the
# fuzzing goes on until the budget is spent.  Inputs up to FUZZ_MAX_LEN
# bytes reach the deep-nesting limits.
FUZZ_FORKS ?= 2
FUZZ_MAX_LEN ?= 16384
FUZZ_SCRIPT_FLAGS = -fork=$(FUZZ_FORKS) -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
  -artifact_prefix=$(FUZZ_BUILD)/fuzz-findings/ -max_len=$(FUZZ_MAX_LEN) -max_total_time=$(FUZZ_SECONDS) \
  -rss_limit_mb=4096
JOBS ?= $(shell nproc)

.PHONY: all run test deps build shipped install package asan tsan bench fuzz buildcost clean

all: build

deps:
	@bash scripts/install-deps

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_DEBUG_INFO=lines

build: deps $(BUILD)/build.ninja
	if grep -q '^VANTREL_HOT_LAYOUT:BOOL=ON' $(BUILD)/CMakeCache.txt; then \
	  cmake -S . -B $(BUILD) -DVANTREL_HOT_LAYOUT=OFF >/dev/null; fi
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@$(BUILD)/src/apps/kq2 examples/hello.p

# cmake --install: kq2 in bin, brelvox2 in sbin, documents, examples, man
# pages and the systemd unit under PREFIX (DESTDIR is honoured).  The
# programs installed and packaged get the hot layout (a one-line script's
# code and data placed together, profiled at build time with valgrind:
# src/apps/CMakeLists.txt); the test builds go without it, as the profile
# costs a minute or two at each relink.
PREFIX ?= /usr/local
shipped: deps $(BUILD)/build.ninja
	cmake -S . -B $(BUILD) -DVANTREL_HOT_LAYOUT=ON >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

install: shipped
	cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian package (CPack), in $(BUILD): vantrel_2.0.0_amd64.deb.
package: shipped
	cd $(BUILD) && cpack -G DEB

test: build
	cd $(BUILD) && ctest --output-on-failure --no-tests=error -j $(JOBS)

$(ASAN_BUILD)/build.ninja:
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_SANITIZE=ON

asan: deps $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && VANTREL_TEST_TIME_SCALE=4 ctest --output-on-failure --no-tests=error -j $(JOBS)

# ThreadSanitizer over the socket library: the generic server's session,
# load and stop tests; SQL engines on two threads; and brelvox2 serving 100
# sessions at once, each on strings, a DBF table and the text-file SQL engine
# (a report ends the server with a non-zero status and fails the case).
$(TSAN_BUILD)/build.ninja:
	cmake -S . -B $(TSAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_TSAN=ON

TSAN_SESSIONS_SECONDS ?= 240
tsan: deps $(TSAN_BUILD)/build.ninja
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target unit_net unit_sql brelvox2
	$(TSAN_BUILD)/tests/unit_net --gtest_filter='GenericServer*'
	$(TSAN_BUILD)/tests/unit_sql --gtest_filter='SqlEngineState.*:SqlThreads.*'
	TSAN_OPTIONS='halt_on_error=0' timeout $(TSAN_SESSIONS_SECONDS) \
	  python3 tests/drivers/brelvox2/server_test.py $(TSAN_BUILD)/src/apps/brelvox2 data_sessions

# The compiler's libFuzzer target (clang, ASan, UBSan), seeded with the
# script fixtures; new inputs collect in $(FUZZ_BUILD)/fuzz-corpus.  Not part
# of the default build or of the tests.
$(FUZZ_BUILD)/build.ninja:
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_FUZZ=ON

# The file readers' targets, each NAME:SEEDS (a folder under tests/fuzz, or
# nothing).  FUZZ_ONLY="a b" runs only those of the script and file targets.
FUZZ_FILE_TARGETS = memo_fuzzer:memo_seeds table_fuzzer:table_seeds expr_fuzzer:expr_seeds \
  index_ntx_ndx:index_seeds index_mdx_cdx:index_mdx_cdx_seeds mdx_bcd: delimited_fuzzer:delimited_seeds \
  sql_fuzzer:sql_seeds px_fuzzer:px_seeds decompress_fuzzer:decompress_seeds jam_fuzzer:jam_seeds
FUZZ_ONLY ?=
FUZZ_FILE_FLAGS = -fork=$(FUZZ_FORKS) -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
  -artifact_prefix=$(FUZZ_BUILD)/fuzz-findings/ -max_total_time=$(FUZZ_SECONDS) -timeout=10 -rss_limit_mb=4096

fuzz: deps $(FUZZ_BUILD)/build.ninja
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target compile_fuzzer run_fuzzer $(foreach t,$(FUZZ_FILE_TARGETS),$(firstword $(subst :, ,$(t))))
	mkdir -p $(FUZZ_BUILD)/fuzz-corpus $(FUZZ_BUILD)/run-corpus $(FUZZ_BUILD)/fuzz-findings $(FUZZ_BUILD)/fuzz-tmp
	# The script fuzzers' scratch folders go under fuzz-tmp, removed afterwards.
	if [ -z "$(FUZZ_ONLY)" ] || echo " $(FUZZ_ONLY) " | grep -q ' compile_fuzzer '; then \
	  TMPDIR=$(abspath $(FUZZ_BUILD))/fuzz-tmp $(FUZZ_BUILD)/tests/compile_fuzzer $(FUZZ_SCRIPT_FLAGS) -timeout=2 \
	    $(FUZZ_BUILD)/fuzz-corpus tests/drivers/zrun tests/scripts; s=$$?; rm -rf $(FUZZ_BUILD)/fuzz-tmp/*; exit $$s; fi
	if [ -z "$(FUZZ_ONLY)" ] || echo " $(FUZZ_ONLY) " | grep -q ' run_fuzzer '; then \
	  TMPDIR=$(abspath $(FUZZ_BUILD))/fuzz-tmp $(FUZZ_BUILD)/tests/run_fuzzer $(FUZZ_SCRIPT_FLAGS) -timeout=5 \
	    $(FUZZ_BUILD)/run-corpus tests/drivers/zrun tests/scripts; s=$$?; rm -rf $(FUZZ_BUILD)/fuzz-tmp/*; exit $$s; fi
	for t in $(FUZZ_FILE_TARGETS); do n=$${t%%:*}; seeds=$${t#*:}; \
	  if [ -n "$(FUZZ_ONLY)" ] && ! echo " $(FUZZ_ONLY) " | grep -q " $$n "; then continue; fi; \
	  mkdir -p $(FUZZ_BUILD)/corpus/$$n; \
	  $(FUZZ_BUILD)/tests/$$n $(FUZZ_FILE_FLAGS) -max_len=$(FUZZ_MAX_LEN) $(FUZZ_BUILD)/corpus/$$n \
	    $${seeds:+tests/fuzz/$$seeds} || exit 1; done

bench: deps
	bash bench/run

# What a fresh `make test` costs in CPU time: a scratch clone of the committed
# tree, built and tested as `make test` does, without ccache (bench/buildcost
# --help for its options).  Never part of `make test`.
BUILDCOST_JOBS ?= 2
buildcost: deps
	python3 bench/buildcost --jobs $(BUILDCOST_JOBS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD) build-bench
