// The verbs of the plughost command. Each takes its own arguments (argv[0] is the
// verb) and answers the process exit status.
#pragma once

int command_describe(int argc, char **argv);
int command_sort(int argc, char **argv);
int command_gzip(int argc, char **argv);
int command_gunzip(int argc, char **argv);
