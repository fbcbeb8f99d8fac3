// Seek in a large .gz: the reader keeps access points as it reads, so seeks back
// restart near their target; BuildIndex records them all at once, and SaveIndex and
// LoadIndex keep them for the next run.
#include "example.h"

using namespace plughost;
using example::check;

static void seek_large_gz()
{
    example::load("KpZStream");
    const std::string text = example::sample_text(60000); // about 3.3 MB
    example::make_gzip_file("seek_large_gz.gz", text);
    int32_t error = 0;
    std::string record, again;

    // [manual:seek_large_gz]
    Object file = host().folder_item("seek_large_gz.gz");
    Object reader = host().create("ZStreamReader", "Constructor(src as FolderItem)", file);
    reader.call("BuildIndex()");
    error = reader.call<int32_t>("LastError() as Integer");
    reader.call("Seek(offset as Integer,relative as Boolean)", 3000000, false);
    record = reader.call<String>("Read(count as Integer) as String", 50).str();
    Object saved = host().folder_item("seek_large_gz.idx");
    reader.call("SaveIndex(f as FolderItem)", saved);
    reader.call("Close");

    Object later = host().create("ZStreamReader", "Constructor(src as FolderItem)", file);
    later.call("LoadIndex(f as FolderItem)", saved);
    check(later.call<int32_t>("LastError() as Integer") == 0, "the index fits the file");
    later.call("Seek(offset as Integer,relative as Boolean)", 3000000, false);
    again = later.call<String>("Read(count as Integer) as String", 50).str();
    later.call("Close");
    // [/manual]

    check(error == 0, "the index was built");
    check(record == text.substr(3000000, 50), "the seek lands on the right bytes");
    check(again == record, "a loaded index gives the same seek");
}

int main() { return example::run(seek_large_gz); }
