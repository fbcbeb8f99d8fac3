# The two commands a new user needs: `make demo` and `make test`. Both install the
# Debian packages they need (scripts/packages).
FLAVOURS := native asan linux32 win32

.PHONY: all demo test bench fuzz fuzz-coverage format clean $(FLAVOURS)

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

fuzz-coverage:
	@scripts/fuzz-coverage

# Formats the sources in place (scripts/format --check only lists what would change).
format:
	@scripts/format

clean:
	rm -rf build
