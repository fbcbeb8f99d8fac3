#include <cstdio>

#include "../commands.h"

int command_sort(int, char **)
{
    fprintf(stderr, "plughost sort: not built yet\n");
    return 1;
}
