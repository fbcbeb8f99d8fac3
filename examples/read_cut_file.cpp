// Read a file that may be cut: the loop ends at the cut, LastError says -5, and
// Position counts the bytes that could be decompressed.
#include <fstream>

#include "example.h"

using namespace plughost;
using example::check;

static void put_file(const std::string &path, const std::string &bytes)
{
    // The temporary stream is closed at the end of this statement, so the bytes are in the file
    // before a reader opens it. trunc drops what an earlier run or an earlier step left there.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

static void read_cut_file()
{
    example::load("KpZStream");
    const std::string text = example::sample_text(20000);
    example::make_gzip_file("read_cut_file.gz", text);
    const std::string whole = example::file_bytes("read_cut_file.gz");
    // whole stays in memory uncut, because the second part of the example needs the complete
    // member again.
    put_file("read_cut_file.gz", whole.substr(0, whole.size() / 2)); // a download that stopped half way
    example::put_test_input("read_cut_file.gz");
    std::string got;
    int32_t error = 0;
    int32_t delivered = 0;

    // [manual:read_cut_file]
    Object file = host().folder_item("read_cut_file.gz");
    Object reader = host().create("ZStreamReader", "Constructor(src as FolderItem)", file);
    while (!reader.call<bool>("EOF() as Boolean")) {
        String piece = reader.call<String>("Read(count as Integer) as String", 4096);
        // Appended before LastError is looked at: the Read that meets the cut can still deliver
        // bytes, and Position is compared with the size of got below.
        got += piece.view();
        if (reader.call<int32_t>("LastError() as Integer") != 0)
            break;
    }
    error = reader.call<int32_t>("LastError() as Integer");
    delivered = reader.get<int32_t>("Position");
    reader.call("Close");
    // [/manual]

    if (example::loop_tested(got))
        return;
    check(error == -5, "the cut shows as -5");
    check(delivered == static_cast<int32_t>(got.size()), "Position counts the bytes delivered");
    // got must be a true prefix: not empty, shorter than the text, and equal to the text's first
    // got.size() bytes. A wrong byte before the cut would fail here even if the error code were
    // right.
    check(!got.empty() && got.size() < text.size() && text.compare(0, got.size(), got) == 0,
          "the bytes delivered are the start of the text");

    // A limit of the format: two members cut exactly between them look complete.
    example::make_gzip_file("read_cut_file_second.gz", "the second member\n");
    const std::string members = whole + example::file_bytes("read_cut_file_second.gz");
    // The cut falls at whole.size(), so the file again holds exactly the first member, and nothing
    // in those bytes tells that a second one was to follow.
    put_file("read_cut_file.gz", members.substr(0, whole.size()));
    Object first = host().create("ZStreamReader", "Constructor(src as FolderItem)", file);
    // Asking for 100 bytes more than the text lets a single Read run into the end of the data, so
    // the error and EOF answers below speak for the whole file.
    String all = first.call<String>("Read(count as Integer) as String", static_cast<int32_t>(text.size() + 100));
    check(all.view() == text && first.call<int32_t>("LastError() as Integer") == 0 &&
              first.call<bool>("EOF() as Boolean"),
          "a cut between members reads as complete");
}

int main(int argc, char **argv) { return example::run(read_cut_file, argc, argv); }
