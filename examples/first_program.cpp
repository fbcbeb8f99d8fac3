// The first program of the manual: compress a file, then read it back and check
// that all of it came.
#include "example.h"

using namespace plughost;
using example::check;

static void first_program()
{
    example::load("KpZStream");
    const std::string text = example::sample_text(2000);
    std::string back;

    // [manual:first_program]
    Object file = host().folder_item("first_program.txt.gz");
    Object writer = host().create("ZStreamWriter", "Constructor(dst as FolderItem)", file);
    writer.call("Write(data as String)", host().string(text));
    writer.call("Close");
    check(writer.call<int32_t>("LastError() as Integer") == 0, "the file is a complete .gz");
    Object reader = host().create("ZStreamReader", "Constructor(src as FolderItem)", file);
    while (!reader.call<bool>("EOF() as Boolean")) {
        String piece = reader.call<String>("Read(count as Integer) as String", 4096);
        if (reader.call<int32_t>("LastError() as Integer") != 0)
            break;
        back += piece.view();
    }
    check(reader.call<int32_t>("LastError() as Integer") == 0, "all of it was read");
    reader.call("Close");
    // [/manual]

    check(back == text, "the text came back");
}

int main() { return example::run(first_program); }
