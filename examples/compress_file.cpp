// Compress a file: a ZStreamWriter over a FolderItem writes one gzip member.
#include "example.h"

using namespace plughost;
using example::check;

// Sends a text through a writer in two halves, then checks the file from outside, by its size and
// first bytes, and by reading it back. LastError is asked once after the constructor and once
// after Close, since the file is complete only when Close has written what was pending and the
// trailer.
static void compress_file()
{
    example::load("KpZStream");
    const std::string text = example::sample_text(1000);
    const std::string half = text.substr(0, text.size() / 2);
    const std::string rest = text.substr(text.size() / 2);

    // [manual:compress_file]
    Object file = host().folder_item("compress_file.txt.gz");
    Object writer = host().create("ZStreamWriter", "Constructor(dst as FolderItem)", file);
    check(writer.call<int32_t>("LastError() as Integer") == 0, "the file was created");
    writer.call("Write(data as String)", host().string(half));
    writer.call("Write(data as String)", host().string(rest));
    writer.call("Close");
    check(writer.call<int32_t>("LastError() as Integer") == 0, "the file is complete");
    // [/manual]

    const std::string gz = example::file_bytes("compress_file.txt.gz");
    // A gzip header without a name takes 10 bytes and the trailer 8, so more than 18 means there
    // is compressed data between them.
    check(gz.size() > 18 && gz.size() < text.size(), "the file holds compressed data");
    check(gz.compare(0, 2, "\x1f\x8b") == 0, "the file starts with the gzip magic");

    Object back = host().create("ZStreamReader", "Constructor(src as FolderItem)", file);
    // One byte more than expected is requested, so extra output would fail the comparison.
    String all = back.call<String>("Read(count as Integer) as String", static_cast<int32_t>(text.size() + 1));
    check(all.view() == text, "the file reads back as the text written");
}

int main() { return example::run(compress_file); }
