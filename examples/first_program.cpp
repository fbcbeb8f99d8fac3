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
    int32_t error = 0;

    // [manual:first_program]
    Object file = host().folder_item("first_program.txt.gz");
    Object writer = host().create("ZStreamWriter", "Constructor(dst as FolderItem)", file);
    writer.call("Write(data as String)", host().string(text));
    writer.call("Close");
    check(writer.call<int32_t>("LastError() as Integer") == 0, "the file is a complete .gz");
    example::put_test_input("first_program.txt.gz");
    Object reader = host().create("ZStreamReader", "Constructor(src as FolderItem)", file);
    while (!reader.call<bool>("EOF() as Boolean")) {
        String piece = reader.call<String>("Read(count as Integer) as String", 4096);
        back += piece.view(); // kept first: the Read that meets a failure still delivers bytes
        if (reader.call<int32_t>("LastError() as Integer") != 0)
            break;
    }
    error = reader.call<int32_t>("LastError() as Integer");
    reader.call("Close");
    // [/manual]

    if (example::loop_tested(back))
        return;
    check(error == 0, "all of it was read");
    check(back == text, "the text came back");
}

int main(int argc, char **argv) { return example::run(first_program, argc, argv); }
