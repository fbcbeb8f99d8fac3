// The verbs of the plughost command. Each takes its own arguments (argv[0] is the
// verb), prints to standard output and answers the process exit status.
#pragma once

int command_describe(int argc, char **argv);
int command_sort(int argc, char **argv);
int command_gzip(int argc, char **argv);
int command_gunzip(int argc, char **argv);

// Standard input and output carry bytes unchanged (Windows translates by default).
void use_binary_stdio();

// True when argv holds "--help" or "-h"; prints the usage then.
bool wants_help(int argc, char **argv, const char *usage);

// Loads the named plug-in of this build, or the one at `path` when not empty;
// prints a message and answers false on failure.
bool load_command_plugin(const char *name, const char *path);
