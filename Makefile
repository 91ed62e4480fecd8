# make test: set-up if needed, the format check, build, run every test (native and under Wine)
#            through CTest.
# make run:  set-up if needed, build the program of the flavour that runs here (and what make run
#            needs beside it, not the tests), start Orvandel under Wine.
# make dist: the release zip of the 32-bit program, the Windows Installer package of each flavour
#            of FLAVOURS, their signatures and the winget manifest (README: Making a release).
# Two Windows flavours are built: win32 (i686, the program that ships) and win64 (x86-64, the
# same code, for machines that cannot execute 32-bit code). make test runs those that run here.
BUILD ?= build
JOBS ?= $(shell nproc)
FLAVOURS ?= win32 win64
# ccache, where set-up installed it; relative to the tree, so clones and worktrees share it.
export CCACHE_BASEDIR := $(CURDIR)
LAUNCHER := $(if $(shell command -v ccache),-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
arch_win32 := i686
arch_win64 := x86_64

# build-win32 and build-win64 come from the pattern rule, which make skips for .PHONY names.
.PHONY: all setup build build-native check-format test run bench dist clean

all: build

setup:
	@bash scripts/setup.sh

build: setup build-native $(addprefix build-,$(FLAVOURS))

build-native: setup
	cmake -S . -B $(BUILD)/native -DCMAKE_BUILD_TYPE=Release $(LAUNCHER) >/dev/null
	cmake --build $(BUILD)/native -j$(JOBS)

configure = cmake -S . -B $(BUILD)/$(1) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-$(arch_$(1)).cmake -DCMAKE_BUILD_TYPE=Release $(LAUNCHER) >/dev/null

build-win%: setup
	$(call configure,win$*)
	cmake --build $(BUILD)/win$* -j$(JOBS)

# Every C++ source as .clang-format writes it (scripts/check-format.sh).
check-format: setup
	bash scripts/check-format.sh

# One flavour asked for is the only one run (and stamped): another one built earlier is stale.
test: check-format build
	bash scripts/test-env.sh $(if $(filter 1,$(words $(FLAVOURS))),--only=$(FLAVOURS)) $(BUILD) bash scripts/run-tests.sh $(BUILD) $(CTEST_ARGS)

# The flavour is known only once set-up has installed Wine (scripts/flavour.sh asks it).
run: setup
	@f=$$(bash scripts/flavour.sh) && $(MAKE) --no-print-directory run-$$f

run-win%:
	$(call configure,win$*)
	cmake --build $(BUILD)/win$* -j$(JOBS) --target Orvandel wine_probe window_watch
	ORVANDEL_RUN_FLAVOUR=win$* bash scripts/run.sh $(BUILD)

bench: build
	bash bench/run.sh $(BUILD)

# Builds $(BUILD)/win32 with the settings from the environment or its cache; refuses placeholders.
dist: setup
	JOBS=$(JOBS) FLAVOURS="$(FLAVOURS)" bash scripts/dist.sh $(BUILD)

clean:
	rm -rf $(BUILD)
