#include <cstdio>

#include "../commands.h"

int command_gunzip(int, char **)
{
    fprintf(stderr, "plughost gunzip: not built yet\n");
    return 1;
}
