// Write zlib data (RFC 1950) into a BinaryStream: a PNG's image data, a git object,
// an HTTP deflate body; zlib's own uncompress reads it.
#include <zlib.h>

#include "example.h"

using namespace plughost;
using example::check;

namespace {

void write_zlib()
{
    example::load("KpZStream");
    const std::string text = example::sample_text(400);
    int32_t compressedSize = 0;

    // [manual:write_zlib]
    Object sink = host().make<BinaryStream>();
    Object writer = host().create("ZStreamWriter", "Constructor(writer as BinaryStream,format as Integer)", sink, 1);
    // Set before the first Write, since the zlib header in front of the data records the level.
    writer.set("Level", 9);
    writer.call("Write(data as String)", host().string(text));
    writer.call("Close");
    check(writer.call<int32_t>("LastError() as Integer") == 0, "the zlib stream is complete");
    compressedSize = writer.get<int32_t>("CompressedSize");
    // [/manual]

    const std::string &data = sink.as<BinaryStream>()->data;
    // The zlib header takes 2 bytes and the Adler-32 takes 4, and CompressedSize counts neither: 2
    // + 4 = 6.
    check(static_cast<int32_t>(data.size()) == compressedSize + 6, "the header, the deflate data and the Adler-32");
    // The level mark is the top two bits of the second byte; 0xda has both set, the highest of the
    // four marks.
    check(data.compare(0, 2, "\x78\xda") == 0, "a zlib header that says level 9");
    // Sized to the expected text: longer output makes uncompress fail for lack of room, and
    // shorter output leaves zero bytes at the end that differ from the text.
    std::string back(text.size(), '\0');
    uLongf length = static_cast<uLongf>(back.size());
    check(uncompress(reinterpret_cast<Bytef *>(back.data()), &length, reinterpret_cast<const Bytef *>(data.data()),
                     static_cast<uLong>(data.size())) == Z_OK &&
              back == text,
          "zlib's uncompress gives the text back");
}

} // namespace

int main() { return example::run(write_zlib); }
