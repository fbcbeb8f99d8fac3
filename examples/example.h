// What every example shares: loading the plug-ins, checking results, and the closing
// check that every host reference the example took has been given back.
#pragma once

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "channels.h"
#include "host.h"

namespace example {

inline int failures = 0;

inline void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "failed: %s\n", what);
        ++failures;
    }
}

// Loads one of this build's plug-ins ("KpZStream", "KpStringArray"), from the
// plugins folder beside the examples' own.
inline void load(const char *plugin)
{
    const std::string folder = plughost::program_folder() + "/../plugins/";
    plughost::host().load(folder + plughost::plugin_file_name(plugin));
}

inline std::string file_bytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Some lines of text to work on.
inline std::string sample_text(int lines)
{
    std::string text;
    for (int i = 1; i <= lines; ++i)
        text += "line " + std::to_string(i) + ": the quick brown fox jumps over the lazy dog\n";
    return text;
}

// Writes `text` as a gzip file through ZStreamWriter, for the examples that read one.
inline void make_gzip_file(const std::string &path, const std::string &text)
{
    using namespace plughost;
    Object file = host().folder_item(path);
    Object writer = host().create("ZStreamWriter", "Constructor(dst as FolderItem)", file);
    writer.call("Write(data as String)", host().string(text));
    writer.call("Close");
    check(writer.call<int32_t>("LastError() as Integer") == 0, "the sample .gz was written");
}

// What a program writes to read from memory: a class of its own that offers
// "Read" and "LastError" under IBinaryStreamReader, over the bytes of a string.
// Read answers the next bytes, at most count of them, and the empty string only
// at the end; LastError answers 0, at the end too.
class StringReader : public plughost::ReaderChannel {
public:
    explicit StringReader(std::string bytes)
        : ReaderChannel("StringReader", {kInterfaceBinaryStreamReader}), bytes(std::move(bytes))
    {
    }
    // One reference for the caller, as a reader's answer carries.
    HostString read(int32_t count) override
    {
        const size_t n = std::min(bytes.size() - at, static_cast<size_t>(std::max(count, 0)));
        HostString piece = plughost::host().build_string(bytes.data() + at, static_cast<int32_t>(n));
        at += n;
        return piece;
    }
    int32_t last_error() override { return 0; }

private:
    std::string bytes;
    size_t at = 0;
};

// The loop test (examples/CMakeLists.txt) runs each example's read loop over inputs of
// its own, a cut file and one with a bad CRC: given INPUT and EXPECTED, an example reads
// INPUT's bytes in place of its own input and checks that its loop kept exactly the bytes
// of EXPECTED, everything the reader delivered up to the failure, in place of its own
// checks of what it read.
struct LoopTest {
    std::string input; // empty when the example runs on its own
    std::string expected;
};
inline LoopTest loop_test;

// The bytes to read: `own`, or the loop test's input.
inline std::string input_bytes(const std::string &own)
{
    return loop_test.input.empty() ? own : file_bytes(loop_test.input);
}

// Puts the loop test's input at `path`, the file the example reads next.
inline void put_test_input(const std::string &path)
{
    if (!loop_test.input.empty())
        std::ofstream(path, std::ios::binary | std::ios::trunc) << file_bytes(loop_test.input);
}

// Under the loop test, checks what the loop kept and answers true, so that the example
// skips its own checks of what it read.
inline bool loop_tested(const std::string &kept)
{
    if (loop_test.input.empty())
        return false;
    const std::string expected = file_bytes(loop_test.expected);
    check(!expected.empty() && kept == expected, "the loop kept every byte delivered before the failure");
    if (kept == expected)
        std::printf("kept all %zu bytes delivered\n", kept.size());
    else
        std::fprintf(stderr, "kept %zu of the %zu bytes delivered\n", kept.size(), expected.size());
    return true;
}

// Runs the example, then checks the host's books: every handle released by then.
// `example INPUT EXPECTED` runs it under the loop test.
inline int run(void (*body)(), int argc = 1, char **argv = nullptr)
{
    if (argc == 3)
        loop_test = {argv[1], argv[2]};
    body();
    if (!plughost::host().balanced()) {
        std::fprintf(stderr, "host references do not balance:\n%s\n", plughost::host().report().c_str());
        ++failures;
    }
    if (failures == 0)
        std::printf("ok\n");
    return failures == 0 ? 0 : 1;
}

} // namespace example
