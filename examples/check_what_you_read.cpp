// Check what you read: whether the input was gzip at all, the name and time the
// compressing program stored, and how the reading ended.
#include <fstream>

#include <zlib.h>

#include "example.h"

using namespace plughost;
using example::check;

// Builds a .gz through zlib directly, so that its header holds a known name and time, and beside
// it a plain file of the same text. read_checked takes a path through constructor, header
// properties, read loop and Close, and gathers what it saw in a WhatWasRead for the checks to
// compare. The .gz is then overwritten with its own first bytes and read again, so the cut case
// has to come after the whole one. Under the loop test the run ends after the first read.
constexpr uint32_t kStoredTime = 1700000000; // 2023-11-14 22:13:20 UTC

// A .gz as gzip makes it from a named file: with the name and the time in its header.
static std::string gzip_with_name(const std::string &text, const char *name, uint32_t time)
{
    z_stream z{};
    // Window bits 15 + 16 ask zlib for a gzip wrapper; deflateSetHeader refuses a stream of
    // another kind.
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    gz_header header{};
    header.name = reinterpret_cast<Bytef *>(const_cast<char *>(name));
    header.time = time;
    header.os = 3;
    // zlib keeps this pointer and reads the fields during deflate, so header must outlive that
    // call and be set before it.
    deflateSetHeader(&z, &header);
    // Asked after the header is set, so that the bound counts the stored name too. The single
    // Z_FINISH call answers Z_STREAM_END only if the whole output fits.
    std::string out(deflateBound(&z, static_cast<uLong>(text.size())) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    check(deflate(&z, Z_FINISH) == Z_STREAM_END, "zlib made the sample .gz");
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// LastError is kept twice: opened is its value right after the constructor, error its value after
// the loop. For the cut header both are -3.
struct WhatWasRead {
    int32_t opened = 0;
    bool passThrough = false;
    std::string name;
    int32_t modificationTime = 0;
    std::string data;
    int32_t error = 0;
};

static WhatWasRead read_checked(const std::string &path)
{
    WhatWasRead seen;

    // [manual:check_what_you_read]
    Object file = host().folder_item(path);
    Object reader = host().create("ZStreamReader", "Constructor(src as FolderItem)", file);
    seen.opened = reader.call<int32_t>("LastError() as Integer");
    seen.passThrough = reader.get<bool>("PassThrough");
    seen.name = reader.get<String>("Name").str();
    seen.modificationTime = reader.get<int32_t>("ModificationTime");
    while (!reader.call<bool>("EOF() as Boolean")) {
        String piece = reader.call<String>("Read(count as Integer) as String", 4096);
        seen.data += piece.view();
        // Tested after the piece is appended, so bytes delivered along with a failure are kept.
        if (reader.call<int32_t>("LastError() as Integer") != 0)
            break;
    }
    seen.error = reader.call<int32_t>("LastError() as Integer");
    reader.call("Close");
    // [/manual]

    return seen;
}

static void check_what_you_read()
{
    example::load("KpZStream");
    const std::string text = example::sample_text(3000);
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // reader opens it.
    std::ofstream("check_what_you_read.txt.gz", std::ios::binary | std::ios::trunc)
        << gzip_with_name(text, "notes.txt", kStoredTime);
    std::ofstream("check_what_you_read.txt", std::ios::binary | std::ios::trunc) << text;
    example::put_test_input("check_what_you_read.txt.gz");
    // This read happens in both modes; when the example runs on its own, the result is dropped and
    // the file is read again below.
    if (example::loop_tested(read_checked("check_what_you_read.txt.gz").data))
        return;

    const WhatWasRead gz = read_checked("check_what_you_read.txt.gz");
    check(gz.opened == 0, "the .gz opened");
    check(!gz.passThrough, "gzip input is not passed through");
    check(gz.name == "notes.txt", "Name is the stored name");
    check(gz.modificationTime == static_cast<int32_t>(kStoredTime), "ModificationTime is the stored time");
    check(gz.data == text && gz.error == 0, "all of it was read and every CRC-32 matched");

    const WhatWasRead plain = read_checked("check_what_you_read.txt");
    check(plain.opened == 0, "the plain file opened");
    check(plain.passThrough, "a file that is not gzip is passed through");
    check(plain.name.empty() && plain.modificationTime == 0, "no stored name or time without a header");
    check(plain.data == text && plain.error == 0, "the plain file reads back unchanged");

    // A download that stopped inside the header: the constructor says so, the loop reads nothing.
    const std::string gz_bytes = example::file_bytes("check_what_you_read.txt.gz");
    // The fixed gzip header takes 10 bytes, so 14 bytes end after "note", inside the stored name.
    std::ofstream("check_what_you_read.txt.gz", std::ios::binary | std::ios::trunc) << gz_bytes.substr(0, 14);
    const WhatWasRead cut = read_checked("check_what_you_read.txt.gz");
    check(cut.opened == -3 && !cut.passThrough, "a header cut short shows as -3 right after the constructor");
    check(cut.data.empty() && cut.error == -3, "the loop reads nothing and its check reports the cut header");
}

int main(int argc, char **argv) { return example::run(check_what_you_read, argc, argv); }
