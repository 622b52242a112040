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
CTEST   := ctest --output-on-failure -j $(JOBS)
WERROR  ?= $(if $(filter true,$(CI)),ON,OFF)
CONFIG  := -G Ninja -DHASHDEMO_WERROR=$(WERROR) -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
# ThreadSanitizer needs the fixed memory layout it was built for; a kernel
# with more address randomisation breaks it, so its tests run with
# randomisation off where the machine lets a process ask for that.
NOASLR  := $(shell setarch $$(uname -m) -R true 2>/dev/null && echo setarch $$(uname -m) -R)

.PHONY: all deps release asan clang tsan run test test-release test-asan test-clang test-tsan \
	tidy bench package clean

all: release

deps:
	@bash scripts/install-deps.sh

release: deps
	cmake -S . -B $(RELEASE) $(CONFIG) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(RELEASE) -j $(JOBS)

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
