# Two entry points: `make run` starts the program, `make test` builds and runs
# every test twice (a Release build, then an ASan+UBSan build). Both install
# what is missing first. The CMake build trees live under build/.
#
# CI (CI=true, .ci/run) adds a Clang build, a ThreadSanitizer build of the
# parallel code's tests and clang-tidy; there warnings are errors, while a
# user's build with a newer compiler only shows them.

JOBS    ?= $(shell nproc)
RELEASE := build/release
ASAN    := build/asan
CLANG   := build/clang
TSAN    := build/tsan
TSANTBB := build/tbb-tsan
FUZZ    := build/fuzz
COVER   := build/coverage
# Each fuzzer's time in seconds for make fuzz (CI runs them shorter).
FUZZ_SECONDS ?= 300
CTEST   := ctest --output-on-failure -j $(JOBS)
WERROR  ?= $(if $(filter true,$(CI)),ON,OFF)
CONFIG  := -G Ninja -DHASHDEMO_WERROR=$(WERROR) -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
# ThreadSanitizer needs the fixed memory layout it was built for; a kernel
# with more address randomisation breaks it, so its tests run with
# randomisation off where the machine lets a process ask for that.
NOASLR  := $(shell setarch $$(uname -m) -R true 2>/dev/null && echo setarch $$(uname -m) -R)

.PHONY: all deps release asan clang tsan run test test-release test-asan test-clang test-tsan \
	tidy bench package clean fuzz fuzz-build format hooks coverage bench-smoke

all: release

deps:
	@bash scripts/install-deps.sh

release: deps
	cmake -S . -B $(RELEASE) $(CONFIG) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(RELEASE) -j $(JOBS)
	@# For editors and clangd: the Release tree's compile commands at the root.
	ln -sfn $(RELEASE)/compile_commands.json compile_commands.json

asan: deps
	cmake -S . -B $(ASAN) $(CONFIG) -DCMAKE_BUILD_TYPE=Debug -DHASHDEMO_SANITIZE=ON
	cmake --build $(ASAN) -j $(JOBS)

clang: deps
	cmake -S . -B $(CLANG) $(CONFIG) -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++-14
	cmake --build $(CLANG) -j $(JOBS)

# Against a oneTBB built for ThreadSanitizer (the system's is not).
tsan: deps
	JOBS=$(JOBS) bash scripts/tsan-tbb.sh $(TSANTBB)
	cmake -S . -B $(TSAN) $(CONFIG) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHASHDEMO_TSAN=ON \
	  -DTBB_DIR=$(abspath $(TSANTBB))/lib/cmake/TBB
	cmake --build $(TSAN) -j $(JOBS)

# The libFuzzer targets of fuzz/ (Clang, ASan+UBSan), each run FUZZ_SECONDS.
fuzz-build: deps
	cmake -S . -B $(FUZZ) $(CONFIG) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_COMPILER=clang++-14 -DHASHDEMO_FUZZ=ON
	cmake --build $(FUZZ) -j $(JOBS) --target hashdemo_fuzzers

fuzz: fuzz-build
	bash scripts/fuzz.sh $(FUZZ) $(FUZZ_SECONDS)

run: release
	$(RELEASE)/app/hashdemo

test-release: release
	cd $(RELEASE) && QT_QPA_PLATFORM=offscreen $(CTEST)

test-asan: asan
	cd $(ASAN) && QT_QPA_PLATFORM=offscreen $(CTEST)

test: test-release test-asan

test-clang: clang
	cd $(CLANG) && QT_QPA_PLATFORM=offscreen $(CTEST)

test-tsan: tsan
	cd $(TSAN) && QT_QPA_PLATFORM=offscreen $(NOASLR) $(CTEST) -L parallel

# clang-tidy on the project's own sources, with the Clang tree's compile
# commands; any finding fails.
tidy: clang
	JOBS=$(JOBS) bash scripts/tidy.sh $(CLANG)

# Every benchmark program once on its smallest size: each still runs (CI).
bench-smoke: release
	bash scripts/bench-smoke.sh $(RELEASE)

# Line coverage of the tests (Clang's source-based coverage): an HTML page
# per source under build/coverage/coverage/html. COVERAGE_TESTS, a ctest -R
# pattern, covers fewer tests.
coverage: deps
	cmake -S . -B $(COVER) $(CONFIG) -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_CXX_COMPILER=clang++-14 -DHASHDEMO_COVERAGE=ON -DHASHDEMO_BENCH=OFF
	cmake --build $(COVER) -j $(JOBS)
	JOBS=$(JOBS) bash scripts/coverage.sh $(COVER) $(if $(COVERAGE_TESTS),-R '$(COVERAGE_TESTS)')

# clang-format-14 over every tracked C++ file, the files CI's check reads.
format:
	bash scripts/format.sh

# The pre-commit hook that runs the style check on staged files; only this
# command installs it.
hooks:
	ln -sfn "$(abspath scripts/pre-commit)" "$$(git rev-parse --git-path hooks)/pre-commit"
	@echo "installed: $$(git rev-parse --git-path hooks)/pre-commit (git commit --no-verify skips it)"

bench: release
	@for b in $(RELEASE)/bench/*/bench_*; do echo "== $$b"; $$b; done
	bench/scale/scale.sh $(RELEASE) $${SCALE_DIR:-/tmp} $${SCALE_WORDS:-100000000}
	bench/quality/every_vs_own.sh $(RELEASE) $${SCALE_DIR:-/tmp}
	bench/scale/memory.sh $(RELEASE) $${SCALE_DIR:-/tmp}

# The Debian package of the Release build, in build/release/.
package: release
	cmake --build $(RELEASE) --target package

clean:
	rm -rf build
