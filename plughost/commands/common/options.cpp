#include "options.h"

#include <algorithm>
#include <cstring>

namespace command {

namespace {

const OptionRow *short_option(const std::vector<OptionRow> &rows, char c)
{
    for (const OptionRow &s : rows)
        if (s.shortName == c)
            return &s;
    return nullptr;
}

// The option a long word names: its exact name, else the only one it abbreviates.
const OptionRow *long_option(const std::vector<OptionRow> &rows, const std::string &name, bool &ambiguous)
{
    const OptionRow *found = nullptr;
    ambiguous = false;
    for (const OptionRow &s : rows) {
        if (s.longName == nullptr || strncmp(s.longName, name.c_str(), name.size()) != 0)
            continue;
        if (s.longName == name)
            return &s;
        ambiguous = found != nullptr;
        found = &s;
    }
    return ambiguous ? nullptr : found;
}

bool take_long(int argc, char **argv, int &i, const std::vector<OptionRow> &rows, CommandLine &line, std::string &error)
{
    const std::string word = argv[i] + 2;
    const size_t equals = word.find('=');
    const std::string name = word.substr(0, equals);
    bool ambiguous;
    const OptionRow *row = long_option(rows, name, ambiguous);
    if (row == nullptr) {
        error = ambiguous ? "option '--" + name + "' is ambiguous" : "unrecognized option '--" + name + "'";
        return false;
    }
    Option option{row->id, {}};
    if (!row->takesValue && equals != std::string::npos) {
        error = std::string("option '--") + row->longName + "' doesn't allow an argument";
        return false;
    }
    if (row->takesValue) {
        if (equals != std::string::npos)
            option.value = word.substr(equals + 1);
        else if (i + 1 < argc)
            option.value = argv[++i];
        else {
            error = std::string("option '--") + row->longName + "' requires an argument";
            return false;
        }
    }
    line.options.push_back(std::move(option));
    return true;
}

bool take_short(int argc, char **argv, int &i, const std::vector<OptionRow> &rows, CommandLine &line,
                std::string &error)
{
    for (const char *c = argv[i] + 1; *c != '\0'; ++c) {
        const OptionRow *row = short_option(rows, *c);
        if (row == nullptr) {
            error = std::string("invalid option -- '") + *c + "'";
            return false;
        }
        Option option{row->id, {}};
        if (row->takesValue) {
            if (c[1] != '\0')
                option.value = c + 1;
            else if (i + 1 < argc)
                option.value = argv[++i];
            else {
                error = std::string("option requires an argument -- '") + *c + "'";
                return false;
            }
            line.options.push_back(std::move(option));
            return true;
        }
        line.options.push_back(std::move(option));
    }
    return true;
}

} // namespace

std::string help_line(const OptionSpelling &o, const char *help)
{
    // The column the help texts start in.
    constexpr size_t kHelpColumn = 21;
    std::string line = o.shortName ? std::string("  -") + o.shortName : std::string("    ");
    if (o.longName != nullptr) {
        line += o.shortName ? ", --" : "  --";
        line += o.longName;
        if (o.valueName != nullptr)
            line += std::string("=") + o.valueName;
    }
    line.resize(std::max(line.size() + 2, kHelpColumn), ' ');
    for (const char *c = help; *c != '\0'; ++c) {
        line += *c;
        if (*c == '\n')
            line.append(kHelpColumn, ' ');
    }
    return line + "\n";
}

bool parse_command_line(int argc, char **argv, const std::vector<OptionRow> &rows, CommandLine &line,
                        std::string &error)
{
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const char *word = argv[i];
        if (optionsEnded || word[0] != '-' || word[1] == '\0') {
            line.operands.emplace_back(word);
        } else if (strcmp(word, "--") == 0) {
            optionsEnded = true;
        } else if (word[1] == '-') {
            if (!take_long(argc, argv, i, rows, line, error))
                return false;
        } else if (!take_short(argc, argv, i, rows, line, error)) {
            return false;
        }
    }
    return true;
}

} // namespace command
