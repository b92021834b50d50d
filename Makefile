# The README's commands. Each one runs the setup script first, which is
# silent when every package is already installed.
.PHONY: run test test-asan fuzz bench bench-instructions setup format web web-run

# Seconds each fuzzer runs in `make fuzz`.
FUZZ_SECONDS ?= 60

setup:
	@bash scripts/setup

run: setup
	@cmake --preset release >/dev/null
	@cmake --build --preset release --target siren-city
	./build/release/app/siren-city

test: setup
	@cmake --preset dev >/dev/null
	@cmake --build --preset dev
	ctest --preset dev

test-asan: setup
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan
	ctest --preset asan

# The fuzzers are built by the asan preset (Clang, ASan and UBSan).
fuzz: setup
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan --target fuzzers
	bash scripts/fuzz $(FUZZ_SECONDS) build/asan

bench: web
	@bash scripts/setup bench
	@cmake --preset release >/dev/null
	@cmake --build --preset release
	@$(MAKE) --no-print-directory web
	@bash bench/run-all build/release
	@echo "(instruction counts, the same on every machine: make bench-instructions)"

# Instructions per mission frame and for the whole campaign, under callgrind.
bench-instructions:
	@bash scripts/setup bench
	@cmake --preset release >/dev/null
	@cmake --build --preset release --target siren-city
	@bash bench/instructions build/release

format:
	@find platform shell mission actors ads promo services app tests bench \
	  -name '*.cpp' -o -name '*.h' | xargs clang-format -i

# The browser build in build/web: the libraries from Debian's sources
# (scripts/web-deps, built once under build/web-deps), then our code with
# emscripten, the page from web/ and the promo feeds the page serves.
.PHONY: web
web:
	@bash scripts/setup web
	@bash scripts/web-deps build/web-deps
	@NODE_PATH=/usr/share/nodejs cmake --preset web >/dev/null
	@NODE_PATH=/usr/share/nodejs cmake --build --preset web --target siren-city siren-city-headless
	@if [ -d web ]; then cp -r web/. build/web/; fi
	@rm -f build/web/CONTRACT.md
	@[ build/web/icons/512x512/siren-city-maskable.png -nt scripts/gen-icons.py ] || \
	  { python3 scripts/gen-icons.py build/web/icons siren-city 180 192 512 && \
	    python3 scripts/gen-icons.py --maskable build/web/icons siren-city 512; }
	@rm -rf build/web/promo && cp -r content/promo build/web/promo
	@echo "make web: the page is in build/web"

# Builds the browser version and serves build/web on this machine only
# (127.0.0.1), printing the address. WEB_PORT picks another port.
WEB_PORT ?= 8080
web-run: web
	@python3 scripts/serve-web.py build/web $(WEB_PORT)
