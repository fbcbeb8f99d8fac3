// Read an HTTP body sent with Content-Encoding deflate: format 3 finds zlib (what
// the standard says) or gzip; a body that is neither, as from a server that sends
// bare deflate, is passed through and read again as format 2.
#include <zlib.h>

#include "example.h"

using namespace plughost;
using example::check;
using example::StringReader;

namespace {

std::string deflated(const std::string &data, int windowBits)
{
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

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
        reader = host().create("ZStreamReader", "Constructor(reader as IBinaryStreamReader,format as Integer)",
                               source, 2);
    }
    while (!reader.call<bool>("EOF() as Boolean")) {
        String piece = reader.call<String>("Read(count as Integer) as String", 4096);
        if (reader.call<int32_t>("LastError() as Integer") != 0)
            break;
        out += piece.view();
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
    check(read_body(deflated(text, 15), &format) == text && format == 1, "a zlib body: format 1");
    check(read_body(deflated(text, 15 + 16), &format) == text && format == 0, "a gzip body: format 0");
    check(read_body(deflated(text, -15), &format) == text && format == 0, "a bare deflate body, read again");
}

} // namespace

int main() { return example::run(read_http_deflate); }
