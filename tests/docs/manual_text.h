// Reading the manual and the examples as text: sections, backticked names, table rows
// and the call sequences the typical tasks show.
#pragma once

#include <set>
#include <string>
#include <vector>

// The text of a file of the source tree, by its path from the top ("docs/errors.md").
std::string source_file(const std::string &path);

// From the line that is exactly `heading` to the next heading of the same or a higher
// level; empty when there is no such line.
std::string section(const std::string &text, const std::string &heading);

// Every `name` between backticks.
std::set<std::string> backticked(const std::string &text);

// The cells of every table row ("| a | b |"), trimmed, separator rows left out.
std::vector<std::vector<std::string>> table_rows(const std::string &text);

// One call per entry, in the manual's notation: "writer = new ZStreamWriter DECL",
// "file = new FolderItem", "writer.DECL", "writer.PROPERTY".
using CallSequence = std::vector<std::string>;

// The ```text block after each "<!-- example: NAME -->" in a Markdown text, by NAME,
// with comments (from #) and a leading "result = " dropped. `marker` may name another
// kind of block ("<!-- example to come: ").
std::vector<std::pair<std::string, CallSequence>> manual_sequences(const std::string &markdown,
                                                                   const std::string &marker = "<!-- example: ");

// The calls a C++ example makes between "// [manual:NAME]" and "// [/manual]".
CallSequence example_sequence(const std::string &source, const std::string &name);

// The anchor GitHub gives a heading: lower case, blanks as hyphens, and nothing but
// letters, digits, hyphens and underscores kept ("### `Seek(a,b)`" -> "seeka-b" style).
std::string heading_anchor(const std::string &heading);

// Every "](target)" link in a Markdown text.
std::vector<std::string> link_targets(const std::string &markdown);

// The anchors of every heading in a Markdown text.
std::set<std::string> heading_anchors(const std::string &markdown);
