// Read a .gz by lines: ZStreamReader delivers the text in pieces; the program
// splits them at line ends, keeping a partial line for the next piece.
#include <vector>

#include "example.h"

using namespace plughost;
using example::check;

static void read_lines()
{
    example::load("KpZStream");
    const std::string text = example::sample_text(3000);
    example::make_gzip_file("read_lines.txt.gz", text);
    std::vector<std::string> lines;
    std::string partial;
    int32_t error = 0;
    example::put_test_input("read_lines.txt.gz");

    // [manual:read_lines]
    Object file = host().folder_item("read_lines.txt.gz");
    Object reader = host().create("ZStreamReader", "Constructor(src as FolderItem)", file);
    while (!reader.call<bool>("EOF() as Boolean")) {
        // A piece ends after a number of bytes, not at a line end, so a line may be spread over
        // two pieces.
        String piece = reader.call<String>("Read(count as Integer) as String", 4096);
        partial += piece.view();
        // The erase runs after each push and takes the line with its end. With "ab\ncd" in
        // partial, find answers 2, "ab" is pushed, erase(0, 3) leaves "cd", and the next find ends
        // the loop; "cd" waits for the next piece.
        for (size_t end; (end = partial.find('\n')) != std::string::npos; partial.erase(0, end + 1))
            lines.push_back(partial.substr(0, end));
        if (reader.call<int32_t>("LastError() as Integer") != 0)
            break;
    }
    error = reader.call<int32_t>("LastError() as Integer");
    reader.call("Close");
    // [/manual]

    std::string kept;
    // Gives each line back the end that the split dropped, so kept + partial is again every byte
    // the loop received.
    for (const std::string &line : lines)
        kept += line + "\n";
    if (example::loop_tested(kept + partial))
        return;
    check(error == 0, "the whole file was read");

    // Text after the last line end stays in partial and is not in lines; a program whose files may
    // lack the final line end has to take it from there.
    check(partial.empty(), "the text ended with a line end");
    check(lines.size() == 3000, "every line was read");
    check(lines.front() == "line 1: the quick brown fox jumps over the lazy dog", "the first line");
    check(lines.back() == "line 3000: the quick brown fox jumps over the lazy dog", "the last line");
}

int main(int argc, char **argv) { return example::run(read_lines, argc, argv); }
