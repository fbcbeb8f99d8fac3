// Decompress from memory: a ZStreamReader over a reader object of the program's own
// that hands out the bytes of a string.
#include "example.h"

using namespace plughost;
using example::check;
using example::StringReader;

// Takes the bytes of a .gz into a string and reads them through a StringReader in pieces of at
// most 4096 bytes until EOF or an error. Under the loop test, input_bytes swaps in other data and
// the example ends after the loop. Otherwise it also feeds in plain text, which has no gzip header
// and comes through as it is.
static void decompress_in_memory()
{
    example::load("KpZStream");
    const std::string text = example::sample_text(2000);
    example::make_gzip_file("decompress_in_memory.gz", text);
    const std::string gz = example::input_bytes(example::file_bytes("decompress_in_memory.gz"));
    std::string out;
    int32_t error = 0;

    // [manual:decompress_in_memory]
    Object source = host().make<StringReader>(gz);
    Object reader = host().create("ZStreamReader", "Constructor(reader as IBinaryStreamReader)", source);
    while (!reader.call<bool>("EOF() as Boolean")) {
        // The 108893 bytes of text take at least 27 such reads.
        String piece = reader.call<String>("Read(count as Integer) as String", 4096);
        out += piece.view();
        // The piece is appended before this test, so what came before a failure stays in out.
        if (reader.call<int32_t>("LastError() as Integer") != 0)
            break;
    }
    error = reader.call<int32_t>("LastError() as Integer");
    reader.call("Close");
    // [/manual]

    if (example::loop_tested(out))
        return;
    check(error == 0, "the whole string was decompressed");
    check(out == text, "the text comes back");
    Object plain = host().create("ZStreamReader", "Constructor(reader as IBinaryStreamReader)",
                                 host().make<example::StringReader>(text));
    String same = plain.call<String>("Read(count as Integer) as String", static_cast<int32_t>(text.size() + 1));
    check(same.view() == text, "a string that is not gzip reads back unchanged");
}

int main(int argc, char **argv) { return example::run(decompress_in_memory, argc, argv); }
