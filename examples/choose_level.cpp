// Choose a level: set right after the constructor, it applies to everything written.
#include "example.h"

using namespace plughost;
using example::check;

// Compresses `text` into a file at `level`; answers the file's size, 0 on a failure.
static size_t compress_at(int32_t level, const std::string &text)
{
    // The level is part of the name, so the runs do not overwrite one another: -1 writes
    // choose_level_-1.gz and 6 writes choose_level_6.gz.
    const std::string path = "choose_level_" + std::to_string(level) + ".gz";
    int32_t accepted = 0;
    int32_t closed = 0;

    // [manual:choose_level]
    Object file = host().folder_item(path);
    Object writer = host().create("ZStreamWriter", "Constructor(dst as FolderItem)", file);
    writer.set("Level", level);
    // Taken before Write and Close, because a refusal does not last: for level 10 the checks
    // expect -2 here and 0 after Close.
    accepted = writer.call<int32_t>("LastError() as Integer");
    writer.call("Write(data as String)", host().string(text));
    writer.call("Close");
    closed = writer.call<int32_t>("LastError() as Integer");
    // [/manual]

    const bool isLevel = level >= -1 && level <= 9;
    check(accepted == (isLevel ? 0 : -2), "a level is accepted, anything else refused with -2");
    check(closed == 0, "the file is complete");
    Object back = host().create("ZStreamReader", "Constructor(src as FolderItem)", file);
    // Asking for one byte more than the text holds makes surplus output show up as a mismatch.
    check(back.call<String>("Read(count as Integer) as String", static_cast<int32_t>(text.size() + 1)).view() == text,
          "the file reads back as the text at every level");
    return closed == 0 ? example::file_bytes(path).size() : 0;
}

// Compresses one text at several levels and compares only the file sizes. The sizes at 0, 1, 6 and
// 9 are kept, and the one at 6 then serves as the measure for -1 and for the refused 10.
static void choose_level()
{
    example::load("KpZStream");
    const std::string text = example::sample_text(5000);
    const size_t stored = compress_at(0, text);
    const size_t fastest = compress_at(1, text);
    const size_t balanced = compress_at(6, text);
    const size_t smallest = compress_at(9, text);
    check(stored > text.size(), "level 0 stores: the output is slightly larger than the data");
    // Level 9 may do no better than 6 on some data, so equal sizes pass there.
    check(fastest > balanced && balanced >= smallest, "higher levels give smaller output");
    check(compress_at(-1, text) == balanced, "-1 is the default, 6");
    check(compress_at(10, text) == balanced, "a refused value leaves the level at 6");
}

int main() { return example::run(choose_level); }
