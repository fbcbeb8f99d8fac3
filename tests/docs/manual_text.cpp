#include "manual_text.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <sstream>

std::string source_file(const std::string &path)
{
    std::ifstream in(std::string(KP_SOURCE_DIR) + "/" + path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

namespace {

std::string trim(const std::string &s)
{
    const size_t first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return "";
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

size_t heading_level(const std::string &line)
{
    size_t n = 0;
    while (n < line.size() && line[n] == '#')
        ++n;
    return n > 0 && n < line.size() && line[n] == ' ' ? n : 0;
}

bool is_identifier_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

std::string identifier_before(const std::string &s, size_t end)
{
    size_t begin = end;
    while (begin > 0 && is_identifier_char(s[begin - 1]))
        --begin;
    return s.substr(begin, end - begin);
}

std::string identifier_at(const std::string &s, size_t begin)
{
    size_t end = begin;
    while (end < s.size() && is_identifier_char(s[end]))
        ++end;
    return s.substr(begin, end - begin);
}

// The variable that "NAME = " ending at `at` assigns, or "".
std::string assigned_before(const std::string &s, size_t at)
{
    if (at < 3 || s.compare(at - 3, 3, " = ") != 0)
        return "";
    return identifier_before(s, at - 3);
}

void skip_space(const std::string &s, size_t &at)
{
    while (at < s.size() && std::isspace(static_cast<unsigned char>(s[at])))
        ++at;
}

// Reads `"text"` at `at` (after blanks, and after one `expected` character when
// given), moving past it; false when it is not there.
bool read_quoted(const std::string &s, size_t &at, char expected, std::string *text)
{
    skip_space(s, at);
    if (expected != 0) {
        if (at >= s.size() || s[at] != expected)
            return false;
        ++at;
        skip_space(s, at);
    }
    if (at >= s.size() || s[at] != '"')
        return false;
    const size_t end = s.find('"', at + 1);
    if (end == std::string::npos)
        return false;
    *text = s.substr(at + 1, end - at - 1);
    at = end + 1;
    return true;
}

// Past "<...>" when it follows, then past "(".
bool open_call(const std::string &s, size_t &at)
{
    if (at < s.size() && s[at] == '<') {
        at = s.find('>', at);
        if (at == std::string::npos)
            return false;
        ++at;
    }
    if (at >= s.size() || s[at] != '(')
        return false;
    ++at;
    return true;
}

// A call through plughost that starts at `at`, in the manual's notation, or "".
std::string call_at(const std::string &s, size_t at)
{
    static const std::string kHost = "host().";
    if (s.compare(at, kHost.size(), kHost) == 0) {
        const std::string variable = assigned_before(s, at);
        size_t p = at + kHost.size();
        const std::string what = identifier_at(s, p);
        p += what.size();
        std::string className, declaration;
        if (variable.empty() || !open_call(s, p))
            return "";
        if (what == "create" && read_quoted(s, p, 0, &className) && read_quoted(s, p, ',', &declaration))
            return variable + " = new " + className + " " + declaration;
        if (what == "folder_item")
            return variable + " = new FolderItem";
        if (what == "memory_block")
            return variable + " = new MemoryBlock";
        return "";
    }
    if (s[at] != '.' || at == 0 || !is_identifier_char(s[at - 1]))
        return "";
    const std::string receiver = identifier_before(s, at);
    size_t p = at + 1;
    const std::string method = identifier_at(s, p);
    p += method.size();
    std::string name;
    if (method != "call" && method != "get" && method != "set" && method != "assign")
        return "";
    if (!open_call(s, p) || !read_quoted(s, p, 0, &name))
        return "";
    if (method == "set" || method == "assign")
        return receiver + "." + name + " = value";
    return receiver + "." + name;
}

// A host object made by `host().make<Class>(`, at `at`, or "".
std::string made_at(const std::string &s, size_t at)
{
    static const std::string kMake = "host().make<";
    if (s.compare(at, kMake.size(), kMake) != 0)
        return "";
    const std::string variable = assigned_before(s, at);
    const std::string className = identifier_at(s, at + kMake.size());
    return variable.empty() ? "" : variable + " = new " + className;
}

} // namespace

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
    for (size_t at = text.find('`'); at != std::string::npos;) {
        const size_t end = text.find('`', at + 1);
        if (end == std::string::npos)
            break;
        const std::string name = text.substr(at + 1, end - at - 1);
        if (!name.empty() && name.find('\n') == std::string::npos) {
            names.insert(name);
            at = text.find('`', end + 1);
        } else {
            at = end; // an empty pair or one that spans lines: start again at its end
        }
    }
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

std::vector<std::pair<std::string, CallSequence>> manual_sequences(const std::string &markdown,
                                                                   const std::string &marker)
{
    static const std::string kFence = "```";
    std::vector<std::pair<std::string, CallSequence>> sequences;
    for (size_t at = markdown.find(marker); at != std::string::npos; at = markdown.find(marker, at + 1)) {
        const std::string name = identifier_at(markdown, at + marker.size());
        const size_t open = markdown.find(kFence + "text\n", at);
        const size_t close = open == std::string::npos ? open : markdown.find(kFence, open + kFence.size());
        if (close == std::string::npos)
            break;
        const size_t body = open + kFence.size() + 5;
        CallSequence calls;
        std::istringstream in(markdown.substr(body, close - body));
        for (std::string line; std::getline(in, line);) {
            line = trim(line.substr(0, line.find('#')));
            const size_t equals = line.find(" = ");
            // "result = writer.CRC" shows the call; "writer = new ..." makes an object.
            if (equals != std::string::npos && identifier_before(line, equals).size() == equals &&
                line.compare(equals + 3, 4, "new ") != 0)
                line = line.substr(equals + 3);
            if (!line.empty())
                calls.push_back(line);
        }
        sequences.emplace_back(name, calls);
    }
    return sequences;
}

CallSequence example_sequence(const std::string &source, const std::string &name)
{
    const size_t from = source.find("// [manual:" + name + "]");
    const size_t to = source.find("// [/manual]", from);
    if (from == std::string::npos || to == std::string::npos)
        return {};
    const std::string region = source.substr(from, to - from);
    CallSequence calls;
    for (size_t at = 0; at < region.size(); ++at) {
        std::string call = call_at(region, at);
        if (call.empty())
            call = made_at(region, at);
        if (!call.empty())
            calls.push_back(call);
    }
    return calls;
}

std::string heading_anchor(const std::string &heading)
{
    std::string anchor;
    for (char c : heading.substr(heading_level(heading) + 1)) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (std::isalnum(u))
            anchor += static_cast<char>(std::tolower(u));
        else if (c == ' ' || c == '-')
            anchor += '-';
        else if (c == '_')
            anchor += '_';
    }
    return anchor;
}

std::vector<std::string> link_targets(const std::string &markdown)
{
    std::vector<std::string> targets;
    for (size_t at = markdown.find("]("); at != std::string::npos; at = markdown.find("](", at + 2)) {
        const size_t end = markdown.find(')', at + 2);
        if (end == std::string::npos)
            break;
        targets.push_back(markdown.substr(at + 2, end - at - 2));
    }
    return targets;
}

std::set<std::string> heading_anchors(const std::string &markdown)
{
    std::set<std::string> anchors;
    std::istringstream in(markdown);
    bool fenced = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("```", 0) == 0)
            fenced = !fenced;
        else if (!fenced && heading_level(line) != 0)
            anchors.insert(heading_anchor(line));
    }
    return anchors;
}
