# Two entry points: `make run` starts the program, `make test` builds and runs
# every test twice (a Release build, then an ASan+UBSan build). Both install
# what is missing first. The CMake build trees live under build/.

JOBS    ?= $(shell nproc)
RELEASE := build/release
ASAN    := build/asan
CTEST   := ctest --output-on-failure -j $(JOBS)

.PHONY: all deps release asan run test test-release test-asan bench package clean

all: release

deps:
	@bash scripts/install-deps.sh

release: deps
	cmake -S . -B $(RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=Release
	cmake --build $(RELEASE) -j $(JOBS)

asan: deps
	cmake -S . -B $(ASAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DHASHDEMO_SANITIZE=ON
	cmake --build $(ASAN) -j $(JOBS)

run: release
	$(RELEASE)/app/hashdemo

test-release: release
	cd $(RELEASE) && QT_QPA_PLATFORM=offscreen $(CTEST)

test-asan: asan
	cd $(ASAN) && QT_QPA_PLATFORM=offscreen $(CTEST)

test: test-release test-asan

bench: release
	@for b in $(RELEASE)/bench/*/bench_*; do echo "== $$b"; $$b; done
	bench/scale/scale.sh $(RELEASE) $${SCALE_DIR:-/tmp} $${SCALE_WORDS:-100000000}

# The Debian package of the Release build, in build/release/.
package: release
	cmake --build $(RELEASE) --target package

clean:
	rm -rf build
