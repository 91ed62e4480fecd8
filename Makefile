# make test: set-up if needed, build, run every test (native and under Wine) through CTest.
# make run:  set-up if needed, build, start Orvandel under Wine.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all setup build test run bench clean

all: build

setup:
	@bash scripts/setup.sh

build: setup
	cmake -S . -B $(BUILD)/native -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build $(BUILD)/native -j$(JOBS)
	cmake -S . -B $(BUILD)/win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build $(BUILD)/win32 -j$(JOBS)
	@printf 'subdirs("native")\nsubdirs("win32")\n' > $(BUILD)/CTestTestfile.cmake

test: build
	bash scripts/test-env.sh $(BUILD)/win32/wineprefix ctest --test-dir $(BUILD) --output-on-failure $(CTEST_ARGS)

run: build
	bash scripts/run.sh $(BUILD)

bench: build
	bash bench/run.sh $(BUILD)

clean:
	rm -rf $(BUILD)
