// Bare deflate into a BinaryStream: the one constructor that can leave out the
// gzip header and trailer.
#include <zlib.h>

#include "example.h"

using namespace plughost;
using example::check;

// Inflates bare deflate data (window bits -15), as a receiver of it would.
static std::string inflate_raw(const std::string &data)
{
    z_stream z{};
    // The minus sign makes zlib expect no header and no trailer, so the data must start directly
    // with a deflate block.
    inflateInit2(&z, -15);
    std::string out(1 << 20, '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    // One call with Z_FINISH has to do all the work: it answers Z_STREAM_END only when the input
    // holds the stream's end and the output fits the 1 MiB buffer. In any other case the message
    // is returned, which cannot equal the sample text.
    const int result = inflate(&z, Z_FINISH);
    out.resize(z.total_out);
    inflateEnd(&z);
    return result == Z_STREAM_END ? out : std::string("(not a complete deflate stream)");
}

static void raw_deflate()
{
    example::load("KpZStream");
    const std::string text = example::sample_text(200);
    int32_t compressedSize = 0;

    // [manual:raw_deflate]
    Object sink = host().make<BinaryStream>();
    Object writer = host().create("ZStreamWriter", "Constructor(writer as BinaryStream,includeGZHeader as Boolean)",
                                  sink, false);
    writer.call("Write(data as String)", host().string(text));
    writer.call("Close");
    check(writer.call<int32_t>("LastError() as Integer") == 0, "the deflate data is complete");
    compressedSize = writer.get<int32_t>("CompressedSize");
    // [/manual]

    const std::string &data = sink.as<BinaryStream>()->data;
    // With no header or trailer around it, the deflate data is all the sink holds, so the sizes
    // match with nothing to add; in write_zlib.cpp the same comparison needs 6 bytes more.
    check(static_cast<int32_t>(data.size()) == compressedSize, "the BinaryStream got exactly CompressedSize bytes");
    check(data.compare(0, 2, "\x1f\x8b") != 0, "no gzip header");
    check(inflate_raw(data) == text, "the bytes inflate back to the text");
}

int main() { return example::run(raw_deflate); }
