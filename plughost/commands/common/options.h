// Command-line options in the GNU style the peer tools share: short options that
// combine (-dcf), a value in the same or the next word (-S.z, -S .z), long options
// with a value after '=' or in the next word, unambiguous prefixes of long names,
// options after operands, "--" ending the options and "-" as an operand.
#pragma once

#include <string>
#include <vector>

namespace command {

struct OptionRow {
    int id;
    char shortName;       // '\0': long form only
    const char *longName; // nil: short form only
    bool takesValue;
};

// How an option is written, for a table that keeps its help text and action beside it.
struct OptionSpelling {
    char shortName;        // '\0': long form only
    const char *longName;  // nil: short form only
    const char *valueName; // nil: takes no value
};

// The --help line of an option: its spellings, then `help`, whose further lines are
// indented to the same column.
std::string help_line(const OptionSpelling &o, const char *help);

struct Option {
    int id;
    std::string value;
};

struct CommandLine {
    std::vector<Option> options; // in the order given
    std::vector<std::string> operands;
};

// Parses argv[1..]. On a word it cannot take it answers false with `error` set to
// the one line a usage message starts with.
bool parse_command_line(int argc, char **argv, const std::vector<OptionRow> &rows, CommandLine &line,
                        std::string &error);

} // namespace command
