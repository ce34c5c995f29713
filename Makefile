# make run   - install what is missing, build the application and start it
# make test  - install what is missing, build with sanitizers and run every suite
# make build - the application build without starting it
# make bench - build, then run the benchmarks (bench/run)
JOBS ?= 2
APP := build/app
TEST := build/test

.PHONY: run test build bench clean deps ui

deps:
	scripts/install-deps

ui: deps
	@if [ -f ui/package.json ]; then npm --prefix ui run build; fi

build: deps ui
	cmake -S . -B $(APP) -G Ninja -DCMAKE_BUILD_TYPE=Release
	cmake --build $(APP) -j $(JOBS)

# The window needs a display; without one the shell serves its browser mode.
run: build
	@if [ -x $(APP)/shell/vellumora ]; then \
	  if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then exec $(APP)/shell/vellumora; \
	  else exec $(APP)/shell/vellumora --serve; fi; \
	else \
	  echo "The window shell is not built; the commands of vellumora-cli:"; \
	  $(APP)/cli/vellumora-cli --list; \
	fi

test: deps ui
	cmake -S . -B $(TEST) -G Ninja -DVM_SANITIZE=ON
	cmake --build $(TEST) -j $(JOBS)
	ctest --test-dir $(TEST) --output-on-failure -j $(JOBS)

bench: build
	bench/run $(APP)

clean:
	rm -rf build
