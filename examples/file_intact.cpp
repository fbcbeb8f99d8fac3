// Is my file intact? After the read loop, LastError 0 and, for a file that must be
// gzip, PassThrough false: every member's CRC-32 matched and no byte came unchecked.
#include <fstream>

#include "example.h"

using namespace plughost;
using example::check;

// Writes differing byte strings to one path and asks intact about each. intact reads the file to
// its end or first error, closes the reader and joins LastError and PassThrough into one answer,
// so the path is free for the next case. The data read goes to the caller's string.
static void put_file(const std::string &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Appends to *data without clearing it, so the caller passes an empty string or clears it between
// calls.
static bool intact(const std::string &path, std::string *data)
{
    int32_t error = 0;
    bool passThrough = false;

    // [manual:file_intact]
    Object file = host().folder_item(path);
    Object reader = host().create("ZStreamReader", "Constructor(src as FolderItem)", file);
    while (!reader.call<bool>("EOF() as Boolean")) {
        String piece = reader.call<String>("Read(count as Integer) as String", 4096);
        *data += piece.view();
        if (reader.call<int32_t>("LastError() as Integer") != 0)
            break;
    }
    error = reader.call<int32_t>("LastError() as Integer");
    // LastError alone is not enough: plain text reads with 0, and only PassThrough tells it from
    // gzip.
    passThrough = reader.get<bool>("PassThrough");
    reader.call("Close");
    // [/manual]

    return error == 0 && !passThrough;
}

static void file_intact()
{
    example::load("KpZStream");
    const std::string text = example::sample_text(3000);
    example::make_gzip_file("file_intact.gz", text);
    const std::string whole = example::file_bytes("file_intact.gz");
    std::string data;
    example::put_test_input("file_intact.gz");
    const bool whole_is_intact = intact("file_intact.gz", &data);
    if (example::loop_tested(data))
        return;
    check(whole_is_intact && data == text, "a whole .gz is intact");

    // Cutting 3 bytes leaves 5 of the 8 trailer bytes: the CRC-32 and one byte of the length. The
    // last case equals whole byte for byte, which is why it passes.
    const struct {
        std::string bytes;
        bool intact;
        const char *what;
    } cases[] = {
        {whole.substr(0, whole.size() - 3), false, "a file cut inside its trailer is not"},
        {whole.substr(0, whole.size() / 2), false, "a file cut inside its data is not"},
        {text, false, "a file that is not gzip is not, though it reads with LastError 0"},
        {whole + "junk after the member", false, "bytes after the last member make it not"},
        {whole + whole, true, "two whole members are"},
        {(whole + whole).substr(0, whole.size()), true, "two members cut between them look intact: no check sees it"},
    };
    for (const auto &c : cases) {
        put_file("file_intact.gz", c.bytes);
        data.clear();
        check(intact("file_intact.gz", &data) == c.intact, c.what);
    }
}

int main(int argc, char **argv) { return example::run(file_intact, argc, argv); }
