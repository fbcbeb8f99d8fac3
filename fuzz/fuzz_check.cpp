#include "fuzz_check.h"

void require_balanced()
{
    if (!plughost::host().balanced())
        fuzz_fail("host references unbalanced after the input:\n" + plughost::host().report());
}
