# The two commands a new user needs: `make demo` and `make test`. Both install the
# Debian packages they need (scripts/packages).
FLAVOURS := native asan linux32 win32 win64 arm64 s390x

.PHONY: all demo test bench fuzz format clean $(FLAVOURS)

all: native

$(FLAVOURS):
	@scripts/build $@

demo:
	@scripts/demo

test:
	@scripts/test $(FLAVOURS)

bench:
	@scripts/bench

fuzz:
	@scripts/fuzz

# Formats the sources in place (scripts/format --check only lists what would change).
format:
	@scripts/format

clean:
	rm -rf build
