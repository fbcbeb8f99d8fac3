#include <cstdio>

#include "../commands.h"

int command_gzip(int, char **)
{
    fprintf(stderr, "plughost gzip: not built yet\n");
    return 1;
}
