// Failure under libFuzzer: report and abort, so the input is saved as a crash.
#include <cstdio>
#include <cstdlib>

#include "fuzz_check.h"

void fuzz_fail(const std::string &what)
{
    fprintf(stderr, "fuzz target: %s\n", what.c_str());
    abort();
}
