// Read a zip entry: the program parses the entry's local header itself, reads the
// deflate data after it as format 2, and checks CRC and CompressedSize against the
// figures the archive's directory gives.
#include "deflated.h"
#include "example.h"

using namespace plughost;
using example::check;
using example::StringReader;

namespace {

constexpr size_t kLocalHeaderSize = 30; // before the name and the extra field

uint32_t u16_at(const std::string &b, size_t at)
{
    return static_cast<unsigned char>(b[at]) | static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8;
}

uint32_t u32_at(const std::string &b, size_t at) { return u16_at(b, at) | u16_at(b, at + 2) << 16; }

void put_u16(std::string &b, uint32_t v)
{
    b += static_cast<char>(v & 0xff);
    b += static_cast<char>((v >> 8) & 0xff);
}

void put_u32(std::string &b, uint32_t v)
{
    put_u16(b, v & 0xffff);
    put_u16(b, v >> 16);
}

// One entry as an archiver stores it: the local header, the name, bare deflate
// data, then the archive's next record.
std::string zip_entry(const std::string &name, const std::string &data, uint32_t *crc, uint32_t *compressed)
{
    const std::string deflated = example::deflated(data, -15);
    *crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef *>(data.data()), static_cast<uInt>(data.size())));
    *compressed = static_cast<uint32_t>(deflated.size());

    std::string entry = "PK\x03\x04";
    put_u16(entry, 20); // version needed
    put_u16(entry, 0);  // flags
    put_u16(entry, 8);  // method: deflate
    put_u32(entry, 0);  // time and date
    put_u32(entry, *crc);
    put_u32(entry, *compressed);
    put_u32(entry, static_cast<uint32_t>(data.size()));
    put_u16(entry, static_cast<uint32_t>(name.size()));
    put_u16(entry, 0); // extra field length
    return entry + name + deflated + "PK\x01\x02 the directory follows";
}

void read_zip_entry()
{
    example::load("KpZStream");
    const std::string text = example::sample_text(300);
    uint32_t directoryCrc = 0, directorySize = 0;
    const std::string archive = zip_entry("notes.txt", text, &directoryCrc, &directorySize);

    // The program's own parsing of the local header: where the entry's data starts.
    check(archive.compare(0, 4, "PK\x03\x04") == 0 && u16_at(archive, 8) == 8, "a deflated entry");
    const size_t dataStart = kLocalHeaderSize + u16_at(archive, 26) + u16_at(archive, 28);
    std::string out;
    int32_t crc = 0, compressedSize = 0;

    // [manual:read_zip_entry]
    Object source = host().make<StringReader>(archive.substr(dataStart));
    Object reader = host().create("ZStreamReader", "Constructor(reader as IBinaryStreamReader,format as Integer)",
                                  source, 2);
    while (!reader.call<bool>("EOF() as Boolean")) {
        String piece = reader.call<String>("Read(count as Integer) as String", 4096);
        out += piece.view();
        if (reader.call<int32_t>("LastError() as Integer") != 0)
            break;
    }
    check(reader.call<int32_t>("LastError() as Integer") == 0, "the entry's deflate data is whole");
    crc = reader.get<int32_t>("CRC");
    compressedSize = reader.get<int32_t>("CompressedSize");
    reader.call("Close");
    // [/manual]

    check(out == text, "the entry's bytes");
    check(static_cast<uint32_t>(crc) == u32_at(archive, 14) && static_cast<uint32_t>(crc) == directoryCrc,
          "CRC is the one the headers record");
    check(static_cast<uint32_t>(compressedSize) == directorySize, "CompressedSize is the entry's compressed size");
    check(archive.compare(dataStart + static_cast<size_t>(compressedSize), 4, "PK\x01\x02") == 0,
          "the next record starts right after the entry's data");
}

} // namespace

int main() { return example::run(read_zip_entry); }
