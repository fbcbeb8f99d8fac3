// Compress into memory: a ZStreamWriter over a BinaryStream that writes to memory
// makes a whole .gz there, header and trailer included.
#include "example.h"

using namespace plughost;
using example::check;

// Lets a writer fill a memory stream, closes it, and only then looks at the bytes, because the
// trailer is written by Close. The size is compared with the writer's own count, and a reader over
// a StringReader turns the bytes back into text.
static void compress_in_memory()
{
    example::load("KpZStream");
    const std::string text = example::sample_text(500);

    // [manual:compress_in_memory]
    Object sink = host().make<BinaryStream>();
    Object writer = host().create("ZStreamWriter", "Constructor(writer as BinaryStream,includeGZHeader as Boolean)",
                                  sink, true);
    writer.call("Write(data as String)", host().string(text));
    writer.call("Close");
    check(writer.call<int32_t>("LastError() as Integer") == 0, "the gzip data is complete");
    // [/manual]

    const std::string &gz = sink.as<BinaryStream>()->data;
    check(gz.compare(0, 2, "\x1f\x8b") == 0, "the memory holds gzip data");
    // CompressedSize leaves out the 10 header and 8 trailer bytes, hence the 18; the property is
    // still readable after Close.
    check(gz.size() == static_cast<size_t>(writer.get<int32_t>("CompressedSize")) + 18,
          "header, CompressedSize deflate bytes and trailer");
    Object back = host().create("ZStreamReader", "Constructor(reader as IBinaryStreamReader)",
                                host().make<example::StringReader>(gz));
    String all = back.call<String>("Read(count as Integer) as String", static_cast<int32_t>(text.size() + 1));
    check(all.view() == text, "the memory decompresses back to the text");
}

int main() { return example::run(compress_in_memory); }
