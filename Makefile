# The two commands a new user needs: `make demo` and `make test`. Both install the
# Debian packages they need (scripts/packages).
FLAVOURS := native asan linux32 win32 win64 arm64 s390x
# The flavours a download is made of (`make dist`): those a host runs on.
DIST_FLAVOURS := win32 win64 native linux32 arm64
PREFIX ?= /usr/local

.PHONY: all demo test bench fuzz fuzz-coverage format clean $(FLAVOURS)

all: native

$(FLAVOURS):
	@scripts/build $@

demo:
	@scripts/demo

test:
	@scripts/test $(FLAVOURS)
	@scripts/dist --built $(filter $(DIST_FLAVOURS),$(FLAVOURS))

.PHONY: dist install
dist:
	@scripts/dist $(DIST_FLAVOURS)

# PREFIX (default /usr/local) and DESTDIR as usual.
install: native
	@cmake --install build/native --prefix "$(PREFIX)" --strip

bench:
	@scripts/bench

fuzz:
	@scripts/fuzz

fuzz-coverage:
	@scripts/fuzz-coverage

# Formats the sources in place (scripts/format --check only lists what would change).
format:
	@scripts/format

clean:
	rm -rf build
