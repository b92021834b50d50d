# The README's commands. Each one runs the setup script first, which is
# silent when every package is already installed.
.PHONY: run test test-asan fuzz bench setup format web-run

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
	@bash bench/run-all build/release

format:
	@find platform shell mission actors ads promo services app tests bench \
	  -name '*.cpp' -o -name '*.h' | xargs clang-format -i

# Builds the browser version and serves build/web on this machine only
# (127.0.0.1), printing the address. WEB_PORT picks another port.
WEB_PORT ?= 8080
web-run: web
	@python3 scripts/serve-web.py build/web $(WEB_PORT)
