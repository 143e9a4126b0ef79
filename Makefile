# The whole set-up on a fresh Debian machine: `make run` or `make test`.
JOBS ?= $(shell nproc)
BUILD ?= build

.PHONY: deps test run run-unzip run-pcpack map editor bench fuzz-smoke format clean

deps:
	@./scripts/install-deps

# Debug build with AddressSanitizer + UndefinedBehaviorSanitizer, then every test, then every test program
# once more as a whole process, shuffled and run twice over (shared state left behind shows there); then
# a second build with ThreadSanitizer of the suites that start threads (ZENTHO_TSAN_SUITES), run again.
test: deps
	@cmake -S . -B $(BUILD)/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZENTHO_SANITIZE=ON >/dev/null
	@cmake --build $(BUILD)/asan -j $(JOBS)
	@ctest --test-dir $(BUILD)/asan -j $(JOBS) --output-on-failure --timeout 300
	@./scripts/run-shuffled $(BUILD)/asan $(JOBS) 2
	@cmake -S . -B $(BUILD)/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZENTHO_TSAN=ON -UZENTHO_TSAN_SUITES >/dev/null
	@cmake --build $(BUILD)/tsan -j $(JOBS)
	@ctest --test-dir $(BUILD)/tsan -j $(JOBS) --output-on-failure --timeout 300

# The client on its embedded defaults: package/ and a data root under the build tree.
run: deps
	@cmake -S . -B $(BUILD)/run -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZENTHO_BUILD_TESTS=OFF >/dev/null
	@cmake --build $(BUILD)/run -j $(JOBS) --target zentho-client zentho-devserver zentho-bundle
	@./scripts/run-client $(BUILD)/run

# The other two start-up branches against the devserver: the first-install unpack, the PC resource pack.
run-unzip run-pcpack: deps
	@cmake -S . -B $(BUILD)/run -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZENTHO_BUILD_TESTS=OFF >/dev/null
	@cmake --build $(BUILD)/run -j $(JOBS) --target zentho-client zentho-devserver zentho-bundle
	@./scripts/run-branch $(BUILD)/run $(subst run-,,$@)

# The map editor's command line on the sample data: export and restore the map "sample", list the files.
map: deps
	@cmake -S . -B $(BUILD)/run -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZENTHO_BUILD_TESTS=OFF >/dev/null
	@cmake --build $(BUILD)/run -j $(JOBS) --target zentho-mapeditor
	@rm -rf $(BUILD)/run/mapdata && mkdir -p $(BUILD)/run/mapdata
	@cp -r package/mapeditor/. $(BUILD)/run/mapdata/ && rm -f $(BUILD)/run/mapdata/make_sample.py
	@$(BUILD)/run/app/mapeditor/zentho-mapeditor --data $(BUILD)/run/mapdata export sample
	@$(BUILD)/run/app/mapeditor/zentho-mapeditor --data $(BUILD)/run/mapdata restore sample
	@cd $(BUILD)/run/mapdata && find . -type f | sort

# The map editor's window on a copy of the sample data kept under the build tree (made once, so edits
# stay); TOOL=unit|decorate|army-move|army-state|switch|sprite opens that tool instead. Without a display
# it says so and exits 2.
editor: deps
	@cmake -S . -B $(BUILD)/run -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZENTHO_BUILD_TESTS=OFF >/dev/null
	@cmake --build $(BUILD)/run -j $(JOBS) --target zentho-mapeditor
	@[ -d $(BUILD)/run/editordata ] || { mkdir -p $(BUILD)/run/editordata && \
	  cp -r package/mapeditor/. $(BUILD)/run/editordata/ && rm -f $(BUILD)/run/editordata/make_sample.py; }
	@$(if $(TOOL),,echo "zentho-mapeditor: to open the sample map, press 读取 on the file tab (文件), then sample; Ctrl+C here ends the editor without saving")
	@$(BUILD)/run/app/mapeditor/zentho-mapeditor --data $(BUILD)/run/editordata $(if $(TOOL),--tool $(TOOL))

bench: deps
	@cmake -S . -B $(BUILD)/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DZENTHO_BUILD_TESTS=OFF \
	  -DZENTHO_BUILD_BENCH=ON >/dev/null
	@cmake --build $(BUILD)/release -j $(JOBS)
	@./scripts/run-benchmarks $(BUILD)/release

# Each libFuzzer target for 30 s. Not part of `make test`.
fuzz-smoke:
	@./scripts/install-deps --fuzz
	@CC=clang-16 CXX=clang++-16 cmake -S . -B $(BUILD)/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DZENTHO_BUILD_TESTS=OFF -DZENTHO_BUILD_FUZZ=ON >/dev/null
	@cmake --build $(BUILD)/fuzz -j $(JOBS)
	@./scripts/run-fuzz $(BUILD)/fuzz 30

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD)
