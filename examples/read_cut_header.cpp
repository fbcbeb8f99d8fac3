// Read a file cut inside its first header: the constructor finds it, LastError says
// -3 at once and EOF is already true, so a read loop reads nothing and reports it.
#include <fstream>

#include "example.h"

using namespace plughost;
using example::check;

static void read_cut_header()
{
    example::load("KpZStream");
    example::make_gzip_file("read_cut_header.gz", example::sample_text(100));
    const std::string whole = example::file_bytes("read_cut_header.gz");
    std::ofstream("read_cut_header.gz", std::ios::binary | std::ios::trunc) << whole.substr(0, 6); // stopped at once
    int32_t opened = 0;
    bool over = false;

    // [manual:read_cut_header]
    Object file = host().folder_item("read_cut_header.gz");
    Object reader = host().create("ZStreamReader", "Constructor(src as FolderItem)", file);
    opened = reader.call<int32_t>("LastError() as Integer");
    over = reader.call<bool>("EOF() as Boolean");
    reader.call("Close");
    // [/manual]

    check(opened == -3, "a header cut short shows as -3 right after the constructor");
    check(over, "EOF is true at once: the loop reads nothing");
}

int main() { return example::run(read_cut_header); }
