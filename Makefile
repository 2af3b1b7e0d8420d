# Tallyra: set-up and build entry points for a Debian machine.
#   make run    install what is missing, build, start the program
#   make test   install what is missing, build, run every test
#   make bench  build and run the benchmarks
#   make fuzz   fuzz the load path of data files for FUZZ_SECONDS (clang, in build-fuzz)
#   make bench-open   time the real program's opening of 150,000 and 15,000 operations
#   make screenshots  remake the pictures in docs/ from a sample data file
#   make install      install the program, its launcher and its icon under PREFIX (~/.local)

BUILD_DIR ?= build
# Further options of the first configure of $(BUILD_DIR), e.g. -DTALLYRA_SANITIZED_TESTS_ELSEWHERE=ON.
CMAKE_OPTIONS ?=
JOBS      ?= $(shell nproc 2>/dev/null || echo 2)
PACKAGES  := cmake ninja-build g++ ccache qt6-base-dev libpugixml-dev zlib1g-dev libjpeg-dev \
             nettle-dev libcurl4-openssl-dev libssl-dev libgtest-dev libbenchmark-dev fonts-dejavu-core \
             xvfb xauth xdotool imagemagick libx11-dev libxcb1-dev locales openbox \
             qt6-translations-l10n
SUDO      := $(shell [ "$$(id -u)" = "0" ] || echo sudo)

.PHONY: deps configure build test run install bench bench-open screenshots ru-locale tsan asan fuzz clean format

deps:
	@missing=""; for p in $(PACKAGES); do \
	  dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  $(SUDO) apt-get update && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y $$missing; \
	fi

configure: deps
	@if [ ! -f $(BUILD_DIR)/build.ninja ]; then \
	  cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_OPTIONS); \
	fi

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The walks in the real window read their figures in the Russian locale: it is made once here,
# before ctest starts them side by side. The tests run as the program's users run it: in the
# Russian locale, with a proxy named by the environment (a closed port, as a company proxy
# that answers nothing), so a test that depends on either sets what it needs itself.
TEST_ENV := LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8 http_proxy=http://127.0.0.1:9 https_proxy=http://127.0.0.1:9 \
  HTTP_PROXY=http://127.0.0.1:9 HTTPS_PROXY=http://127.0.0.1:9 QT_QPA_PLATFORM=offscreen
test: build ru-locale
	cd $(BUILD_DIR) && env -u no_proxy -u NO_PROXY $(TEST_ENV) ctest --output-on-failure -j $(JOBS)

# The program alone: its tests and benchmarks are built by `make test` and `make bench`.
run: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target tallyra
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "No display found. Start the program under a virtual display:"; \
	  echo "  xvfb-run -a $(BUILD_DIR)/tallyra"; \
	else \
	  $(BUILD_DIR)/tallyra; \
	fi

# The program as PREFIX/bin/tallyra, its icon under PREFIX/share/icons and its launcher in
# PREFIX/share/applications, which starts that program (the program's own launcher on the
# desktop then points there too, also when it is started from the build folder). The program is
# installed stripped: its debug information stays in the build folder's copy.
PREFIX ?= $(HOME)/.local
install: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target tallyra
	install -D -m 755 -s $(BUILD_DIR)/tallyra "$(DESTDIR)$(PREFIX)/bin/tallyra"
	install -D -m 644 data/tallyra.svg "$(DESTDIR)$(PREFIX)/share/icons/hicolor/scalable/apps/tallyra.svg"
	mkdir -p "$(DESTDIR)$(PREFIX)/share/applications"
	sed -e 's|@PROGRAM@|$(PREFIX)/bin/tallyra|' -e 's|@FOLDER@|$(PREFIX)/bin|' \
	    -e 's|@ICON@|$(PREFIX)/share/icons/hicolor/scalable/apps/tallyra.svg|' \
	    data/Tallyra.desktop.in > "$(DESTDIR)$(PREFIX)/share/applications/Tallyra.desktop"
	chmod 644 "$(DESTDIR)$(PREFIX)/share/applications/Tallyra.desktop"

# Every benchmark, then the instruction counts of the data file's figures beside their times
# (callgrind, the measured parts alone; several minutes): BENCH_COUNTS=0 leaves the counts out.
BENCH_COUNTS ?= 1
bench: build
	@for b in $(BUILD_DIR)/bench/*_bench; do [ -x "$$b" ] && "$$b" || exit 1; done
	@[ "$(BENCH_COUNTS)" = 0 ] || BUILD_DIR=$(BUILD_DIR) bench/count_figures.sh

# The real program under a virtual display: the time to the first painted main table and the
# peak resident size, opening ten years of operations (the data files are made once, kept in
# $(BUILD_DIR)/bench/open-data). OPEN_COUNTS chooses the sizes, RUNS the runs of each;
# OPEN_TABS=20 opens files whose settings hold 20 saved tabs, OPEN_LOADED=1 also measures the
# point where everything (the past years too) has loaded, OPEN_YEAR_SWITCH=1 then also a choice of
# the year before in the year list until everything has loaded again; OPEN_TAB_SWITCH=1 instead
# times a real Ctrl+Shift+Tab to a saved category tab ("Расходы", the largest, and a kind of
# expense) until the tab has painted its whole list, pressed right after the first paint and once
# everything loaded.
OPEN_COUNTS ?= 150000 15000
bench-open: build
	@for n in $(OPEN_COUNTS); do BUILD_DIR=$(BUILD_DIR) bench/program_open.sh $$n || exit 1; done

# The Russian locale the screenshots are taken in, made when the system lacks it.
ru-locale: deps
	@locale -a 2>/dev/null | grep -qi '^ru_RU\.utf-\?8$$' || $(SUDO) localedef -i ru_RU -f UTF-8 ru_RU.UTF-8

# The pictures of docs/ (shown in README.md): the real program over a sample data file under
# a virtual display.
screenshots: build ru-locale
	BUILD_DIR=$(BUILD_DIR) tools/screenshots

# Collection and thread tests under ThreadSanitizer, in a build folder of their own.
tsan: deps
	cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTALLYRA_TSAN=ON -DTALLYRA_BUILD_BENCH=OFF
	cmake --build build-tsan -j $(JOBS)
	cd build-tsan && TSAN_OPTIONS="suppressions=$(CURDIR)/tests/tsan.supp" QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) -R 'Thread|Collection|Concurr'

# The platform, core, grid, money, charts, pages, persistence, online and model tests (the random
# sequences over the totals among them) and a choice of the app and ui tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, in a build folder of their own; the app tests'
# trials of backup copies start the program of this build, sanitized too. The programs run side by
# side, each in ASAN_SHARDS shards (GoogleTest's sharding), the longest first: one after another
# they took most of CI's time on a busy machine.
# Left out here (they run in the plain build): the core's single-instance tests, which start the
# real program and wait on its answers.
# The app and ui tests run whole in the plain build; here only those where the sanitizers find
# most per second, about 240 s of the app's 1,420 and 80 s of the ui's 420 (shard seconds on a
# busy machine): the saves on their thread, the builds and edits while a save runs and the races
# with it, a thread refused, the backups, their trials in the program and the restores, the
# update check's download, the load path with the fuzzer's seeds and findings, a save or a
# re-read that fails and a write cut short; of the ui the small windows and dialogs, and of the
# main window those that fail a save or a load or restore a copy, and the past years read after
# the first paint. Of each sweep a slice runs here (one fault, one moment of the race): the rest
# runs the same code at another step. The rest of the save, race, refusal, message and kill
# sweeps (410 s), the sweep of a failed write at
# every write and next step (WriteFaultTest, 1,500 s), the taken-back change of the main
# currency (210 s), a load over pages that held each other seed and the seeds' steps after the
# load (190 s), the thinnings over many copies (65 s), the services' figures that run on no
# thread (300 s) and the main window's other walks (340 s) run in the plain build only.
empty :=
space := $(empty) $(empty)
ASAN_APP_TESTS := $(subst $(space),:,$(strip \
  BackgroundSaveTest.* Edits/BuildEditTest.* Steps/RaceStepTest.*/Racing_* \
  Steps/BackgroundSaveStepTest.*/ENOSPC_InFlight_* Refusals/ThreadRefusedTest.*/EAGAIN_ENOSPC_* \
  Failures/SaveFailureMessageTest.*/*_EIO Backup*Test.* BackupCopyKill.* BackupRestoreKill.* \
  BackupThinningDays.* CopyTrial.* AppManagerTest.* DataFileServiceTest.* LoadPath.* ReadAgainFails.* \
  NewFile/NewFileNotWritten.* RestoreRefusal.* Parts/BackupRestoreKillPart.*/0 \
  Paths/WritePathKillTest.*/Save Paths/WritePathKillTest.*/RestoreOfAGoodCopy \
  MoneyAppManagerTest.ASaveThatDoesNotReachTheDisk* MoneyAppManagerTest.APastYearThatFailsAfterTheFirstPaint*))-$(subst $(space),:,$(strip \
  LoadPath.ALoadLeavesNothingOfTheFileBefore LoadPath.TheSeedsTakeTheProgramsSteps* LoadPath.TheConversionThereAndBack*))
ASAN_UI_WINDOWS := *-$(subst $(space),:,$(strip \
  frmMain.* frmMainYear.* frmMainActions.* OperationMenus.* SettingsPages.* MainHotLinks.* StoredValues.*))
ASAN_UI_MAIN := $(subst $(space),:,$(strip \
  frmMain.ABackupThatDoesNotLoadGivesWayToTheDataThatWereThere frmMain.ARestoredBackupIsTakenUpAsAtTheStart \
  frmMain.AFileThatFailsToLoadLocksTheOtherPagesAndIsNeverWrittenOver \
  frmMain.ASaveOnClosingThatFailsKeepsTheWindowOpenAndTheChangesUnsaved \
  frmMain.ANewFileThatCannotBeWrittenIsReportedAndTheFileStays \
  frmMainYear.TheYearListReachesBackToTheEarliestOperationOnceThePastYearsAreIn))
ASAN_SHARDS ?= 4
asan: deps ru-locale
	@if [ ! -f build-asan/build.ninja ]; then \
	  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTALLYRA_ASAN=ON -DTALLYRA_BUILD_BENCH=OFF; \
	fi
	cmake --build build-asan -j $(JOBS) --target tests_platform tests_core tests_grid tests_money tests_charts tests_pages tests_persistence \
	  tests_online tests_app tests_ui tests_model
	cd build-asan && unset no_proxy NO_PROXY && export $(TEST_ENV) ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 && \
	  $(CURDIR)/tools/run-sharded $(JOBS) $(ASAN_SHARDS) tests/tests_model tests/tests_pages tests/tests_persistence \
	    'tests/tests_app@$(ASAN_APP_TESTS)' tests/tests_money tests/tests_grid tests/tests_charts tests/tests_online \
	    'tests/tests_ui@$(ASAN_UI_WINDOWS)' 'tests/tests_ui@$(ASAN_UI_MAIN)' 'tests/tests_core@-SingleInstance.*' \
	    tests/tests_platform

# The two libFuzzer targets (fuzz/), built with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer in a build folder of its own, run side by side: the load path of
# data files (load_path_fuzzer: FUZZ_JOBS less one processes) and the program's steps after a
# load, the change of the main currency and the new file (steps_fuzzer: one process; its input
# chooses the step, so that mutations of the file do not lose it). Each starts from the seeds
# the grids write (build-fuzz/seeds, build-fuzz/seeds-steps) and keeps what it learns in its own
# corpus (build-fuzz/corpus, build-fuzz/corpus-steps); every input that crashes, hangs, allocates
# too much or, in the load target, changes a value silently on its save lands in
# build-fuzz/findings or build-fuzz/findings-steps (the run goes on after each), to become a file
# under tests/data/fuzz, which the app tests load (sxLoadPathTest). The steps target's lines are
# in build-fuzz/logs-steps/run.log; its summary is printed last.
# Each input is loaded into the real money pages through the data-file service (fuzz/sxLoadPath):
# header, configuration, migrations, data and binding, the past years after the first paint.
# The seeds are files the pages save (written anew each run), all shorter than FUZZ_MAX_LEN, which is
# sxLoadPath::MaxInputLength. AddressSanitizer does not fill new blocks: the grids allocate
# many, and filling them took a third of the time of an input. Nor does it record where each
# block was allocated and freed, and it holds back 64 MB of freed blocks rather than 256: the
# two took a quarter of the time of an input; a finding is loaded again by the app tests
# under the sanitizers (build-asan), which report both places. The entropic schedule is off: an
# input that reaches the configuration touches some 45,000 coverage features, and weighing each
# of them after every input took a fifth of the run (about 1.5 times fewer inputs a second).
# fuzz/run.sh runs a target's fuzzing processes for FUZZ_SECONDS (the steps target one, the load
# target the rest of FUZZ_JOBS, at least one), starts a process again after a finding, and ends
# with the inputs run and their rate. A target's processes keep their new inputs in
# the one corpus folder but do not read each other's while they run: most inputs that reach the
# configuration add a few features, and running each other's cost two processes a sixth of
# their inputs (every process reads the whole folder when it starts). An input that loads costs
# about 100 ms (remaking the grids' default rows is half of it), one the XML parser refuses
# 1.5 ms; as the corpus fills with inputs that load, a process's rate falls from about 50 a
# second in its first minute to an average of 35 over half an hour (before the load target
# saved every file that loaded to check it, and loaded the past years after the first paint).
FUZZ_SECONDS  ?= 1200
FUZZ_JOBS     ?= 2
FUZZ_STEPS_JOBS := 1
FUZZ_LOAD_JOBS = $(shell j=$$(($(FUZZ_JOBS) - $(FUZZ_STEPS_JOBS))); [ $$j -ge 1 ] && echo $$j || echo 1)
FUZZ_ENV      := ASAN_OPTIONS=detect_leaks=0:max_malloc_fill_size=0:malloc_context_size=0:quarantine_size_mb=64 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 QT_QPA_PLATFORM=offscreen
FUZZ_MAX_LEN  := 131072
FUZZ_ARGS      = -dict=$(CURDIR)/fuzz/load_path.dict -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=128 \
  -max_len=$(FUZZ_MAX_LEN) -entropic=0 -detect_leaks=0 -print_final_stats=1 -reload=0
FUZZ_PACKAGES := clang libclang-rt-dev
FUZZ_DIR      := build-fuzz

fuzz: deps
	@missing=""; for p in $(FUZZ_PACKAGES); do \
	  dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  $(SUDO) apt-get update && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y $$missing; \
	fi
	@if [ ! -f $(FUZZ_DIR)/build.ninja ]; then \
	  CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALLYRA_FUZZ=ON \
	    -DTALLYRA_BUILD_TESTS=OFF -DTALLYRA_BUILD_BENCH=OFF; \
	fi
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target load_path_fuzzer steps_fuzzer load_path_seeds
	mkdir -p $(FUZZ_DIR)/corpus $(FUZZ_DIR)/corpus-steps $(FUZZ_DIR)/logs-steps
	rm -rf $(FUZZ_DIR)/seeds $(FUZZ_DIR)/seeds-steps
	export $(FUZZ_ENV) && $(FUZZ_DIR)/fuzz/load_path_seeds $(FUZZ_DIR)/seeds $(FUZZ_DIR)/seeds-steps tests/data/*.xml
	cd $(FUZZ_DIR) && export $(FUZZ_ENV) && \
	  { $(CURDIR)/fuzz/run.sh fuzz/steps_fuzzer $(FUZZ_SECONDS) $(FUZZ_STEPS_JOBS) logs-steps findings-steps corpus-steps \
	      seeds-steps $(FUZZ_ARGS) -artifact_prefix=findings-steps/ >logs-steps/run.log 2>&1 & } ; steps=$$!; \
	  $(CURDIR)/fuzz/run.sh fuzz/load_path_fuzzer $(FUZZ_SECONDS) $(FUZZ_LOAD_JOBS) logs findings corpus seeds \
	    $(FUZZ_ARGS) -artifact_prefix=findings/; load=$$?; \
	  wait $$steps; steps=$$?; \
	  grep '^fuzz' logs-steps/run.log | sed 's/^fuzz:/fuzz (steps):/'; \
	  [ $$load -eq 0 ] && [ $$steps -eq 0 ]

clean:
	rm -rf $(BUILD_DIR) build-tsan build-asan build-fuzz

# Formats every C++ file of the repository with the project's .clang-format.
format:
	clang-format -i $$(git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h')
