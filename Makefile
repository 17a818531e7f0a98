# The two everyday commands. Each installs what is missing and builds first.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: run test build deps sanitize soak package format check-format clean

deps:
	@bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/mirrapel

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The same suite with AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize:
	$(MAKE) test BUILD=build-asan CMAKE_FLAGS="$(CMAKE_FLAGS) -DMIRRAPEL_SANITIZE=ON -DMIRRAPEL_BUILD_BENCHES=OFF"

# Ten hours of game time of checked play (CTest runs one).
soak: build
	MIRRAPEL=$(abspath $(BUILD))/mirrapel MIRRAPEL_SOURCE_DIR=$(CURDIR) \
	  MIRRAPEL_SOAK_SECONDS=36000 MIRRAPEL_SOAK_WALL=0 \
	  SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy bash tests/e2e/soak.sh

# The Debian packages mirrapel and mirrapel-hscore, from a build of their own
# installed under /usr, with Debian's build flags and all its hardening
# (dpkg-buildflags, as a Debian package build would have them); they land in
# build-deb/packages/.
PACKAGE_BUILD ?= build-deb
package: deps
	eval "$$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"; \
	cmake -S . -B $(PACKAGE_BUILD) -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr \
	  -DMIRRAPEL_BUILD_TESTS=OFF -DMIRRAPEL_BUILD_BENCHES=OFF \
	  -DCMAKE_C_FLAGS="$$CFLAGS $$CPPFLAGS" -DCMAKE_CXX_FLAGS="$$CXXFLAGS $$CPPFLAGS" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$LDFLAGS"
	cmake --build $(PACKAGE_BUILD) -j $(JOBS) --target package

# Applies .clang-format to every C and C++ file; check-format only lists
# the files it would change.
format: deps
	bash scripts/format-files.sh | xargs clang-format --style=file -i

check-format: deps
	bash scripts/check-format.sh

clean:
	rm -rf $(BUILD) build-asan $(PACKAGE_BUILD)
