// Read an HTTP body sent with Content-Encoding deflate: format 3 finds zlib (what
// the standard says) or gzip; a body that is neither, as from a server that sends
// bare deflate, is passed through and read again as format 2.
#include "deflated.h"
#include "example.h"

using namespace plughost;
using example::check;
using example::StringReader;

namespace {

// Reads the body the way the manual shows; answers the data, or "" on a failure.
std::string read_body(const std::string &body, int32_t *format)
{
    std::string out;

    // [manual:read_http_deflate]
    Object source = host().make<StringReader>(body);
    Object reader = host().create("ZStreamReader", "Constructor(reader as IBinaryStreamReader,format as Integer)",
                                  source, 3);
    *format = reader.get<int32_t>("Format");
    if (reader.get<bool>("PassThrough")) {
        source = host().make<StringReader>(body);
        reader = host().create("ZStreamReader", "Constructor(reader as IBinaryStreamReader,format as Integer)", source,
                               2);
    }
    while (!reader.call<bool>("EOF() as Boolean")) {
        String piece = reader.call<String>("Read(count as Integer) as String", 4096);
        out += piece.view();
        if (reader.call<int32_t>("LastError() as Integer") != 0)
            break;
    }
    const bool whole = reader.call<int32_t>("LastError() as Integer") == 0;
    reader.call("Close");
    // [/manual]

    return whole ? out : std::string();
}

void read_http_deflate()
{
    example::load("KpZStream");
    const std::string text = example::sample_text(500);
    int32_t format = -1;
    check(read_body(example::deflated(text, 15), &format) == text && format == 1, "a zlib body: format 1");
    check(read_body(example::deflated(text, 15 + 16), &format) == text && format == 0, "a gzip body: format 0");
    check(read_body(example::deflated(text, -15), &format) == text && format == 0, "a bare deflate body, read again");
}

} // namespace

int main() { return example::run(read_http_deflate); }
