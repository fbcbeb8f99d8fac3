// Read the CRC-32 and sizes after Close: the figures the gzip trailer carries.
#include <cstdint>

#include "example.h"

using namespace plughost;
using example::check;

// Compares the figures a writer reports after Close with those stored in the file it made.
// little_endian picks a 32-bit number out of the file's bytes, and the two trailer fields are
// found by counting back from the end of the file.
static uint32_t little_endian(const std::string &bytes, size_t at)
{
    uint32_t value = 0;
    // Starts at the highest byte: 78 56 34 12 gives 0x12345678. Without the unsigned char cast, a
    // byte of 0x80 or more could be sign-extended and spoil the upper bits.
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
    return value;
}

static void crc_and_sizes()
{
    example::load("KpZStream");
    const std::string text = example::sample_text(800);
    int32_t crc = 0;
    int32_t compressedSize = 0;
    int32_t uncompressedSize = 0;

    // [manual:crc_and_sizes]
    Object file = host().folder_item("crc_and_sizes.gz");
    Object writer = host().create("ZStreamWriter", "Constructor(dst as FolderItem)", file);
    writer.call("Write(data as String)", host().string(text));
    writer.call("Close");
    check(writer.call<int32_t>("LastError() as Integer") == 0, "the file is complete");
    crc = writer.get<int32_t>("CRC");
    compressedSize = writer.get<int32_t>("CompressedSize");
    uncompressedSize = writer.get<int32_t>("UncompressedSize");
    // [/manual]

    const std::string gz = example::file_bytes("crc_and_sizes.gz");
    check(gz.size() == static_cast<size_t>(compressedSize) + 18, "the file is header + CompressedSize + trailer");
    // The last 8 bytes are the CRC-32 and then the length, 4 bytes each. The size test comes first
    // so that the subtraction cannot wrap on a short file. CRC arrives as a signed Integer and may
    // be negative, so it is compared as unsigned.
    check(gz.size() >= 18 && little_endian(gz, gz.size() - 8) == static_cast<uint32_t>(crc), "the trailer carries CRC");
    check(gz.size() >= 18 && little_endian(gz, gz.size() - 4) == static_cast<uint32_t>(uncompressedSize),
          "the trailer carries UncompressedSize");
    check(uncompressedSize == static_cast<int32_t>(text.size()), "UncompressedSize counts the text");
}

int main() { return example::run(crc_and_sizes); }
