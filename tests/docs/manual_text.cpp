#include "manual_text.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

std::string source_file(const std::string &path)
{
    std::ifstream in(std::string(KP_SOURCE_DIR) + "/" + path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

static std::string trim(const std::string &s)
{
    const size_t first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return "";
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

static size_t heading_level(const std::string &line)
{
    size_t n = 0;
    while (n < line.size() && line[n] == '#')
        ++n;
    return n > 0 && n < line.size() && line[n] == ' ' ? n : 0;
}

std::string section(const std::string &text, const std::string &heading)
{
    std::istringstream in(text);
    const size_t level = heading_level(heading);
    std::string line, body;
    bool inside = false;
    while (std::getline(in, line)) {
        if (inside) {
            const size_t l = heading_level(line);
            if (l != 0 && l <= level)
                break;
            body += line + "\n";
        } else if (line == heading) {
            inside = true;
        }
    }
    return body;
}

std::set<std::string> backticked(const std::string &text)
{
    std::set<std::string> names;
    static const std::regex quoted("`([^`\n]+)`");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), quoted); it != std::sregex_iterator(); ++it)
        names.insert((*it)[1]);
    return names;
}

std::vector<std::vector<std::string>> table_rows(const std::string &text)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        line = trim(line);
        if (line.size() < 2 || line.front() != '|' || line.find_first_not_of("|-: ") == std::string::npos)
            continue;
        std::vector<std::string> cells;
        std::istringstream cellsIn(line.substr(1));
        for (std::string cell; std::getline(cellsIn, cell, '|');)
            cells.push_back(trim(cell));
        rows.push_back(cells);
    }
    return rows;
}

std::vector<std::pair<std::string, CallSequence>> manual_sequences(const std::string &markdown)
{
    std::vector<std::pair<std::string, CallSequence>> sequences;
    static const std::regex block("<!-- example: (\\w+) -->\\s*```text\\n([^`]*)```");
    static const std::regex result("^\\w+ = (?!new )");
    for (auto it = std::sregex_iterator(markdown.begin(), markdown.end(), block); it != std::sregex_iterator();
         ++it) {
        CallSequence calls;
        std::istringstream in((*it)[2].str());
        for (std::string line; std::getline(in, line);) {
            line = trim(line.substr(0, line.find('#')));
            if (!line.empty())
                calls.push_back(std::regex_replace(line, result, ""));
        }
        sequences.emplace_back((*it)[1], calls);
    }
    return sequences;
}

CallSequence example_sequence(const std::string &source, const std::string &name)
{
    const std::string begin = "// [manual:" + name + "]";
    const size_t from = source.find(begin);
    const size_t to = source.find("// [/manual]", from);
    if (from == std::string::npos || to == std::string::npos)
        return {};
    const std::string region = source.substr(from, to - from);

    // Each kind of call the examples make through plughost, and how the manual writes it.
    static const std::pair<std::regex, std::string> kinds[] = {
        {std::regex("(\\w+) = host\\(\\)\\.create\\(\\s*\"(\\w+)\",\\s*\"([^\"]+)\""), "$1 = new $2 $3"},
        {std::regex("(\\w+) = host\\(\\)\\.folder_item\\("), "$1 = new FolderItem"},
        {std::regex("(\\w+) = host\\(\\)\\.memory_block\\("), "$1 = new MemoryBlock"},
        {std::regex("(\\w+) = host\\(\\)\\.make<(\\w+)>\\("), "$1 = new $2"},
        {std::regex("(\\w+)\\.call(?:<\\w+>)?\\(\\s*\"([^\"]+)\""), "$1.$2"},
        {std::regex("(\\w+)\\.get<\\w+>\\(\\s*\"(\\w+)\"\\)"), "$1.$2"},
        {std::regex("(\\w+)\\.set\\(\\s*\"(\\w+)\""), "$1.$2 = value"},
        {std::regex("(\\w+)\\.assign\\(\\s*\"([^\"]+)\""), "$1.$2 = value"},
    };
    std::vector<std::pair<size_t, std::string>> found;
    for (const auto &[pattern, form] : kinds)
        for (auto it = std::sregex_iterator(region.begin(), region.end(), pattern); it != std::sregex_iterator();
             ++it)
            found.emplace_back(static_cast<size_t>(it->position()), it->format(form));
    std::sort(found.begin(), found.end());
    CallSequence calls;
    for (const auto &[position, call] : found)
        calls.push_back(call);
    return calls;
}
