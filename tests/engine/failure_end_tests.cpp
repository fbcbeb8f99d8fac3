// A stream that runs out of memory while inflating has ended like any other
// failed stream: EOF is true, and every later read delivers nothing and keeps the
// status. zlib takes its memory through the stream's allocator, so refusing every
// allocation after the open makes inflate's lazily made window fail.
#include "engine_support.h"

using plughost::Object;
using plughost::ScriptedReader;

namespace {

voidpf refuse_allocation(voidpf, uInt, uInt) { return Z_NULL; }

// Reads in pieces until EOF, capped so that a stream that never ends fails.
std::string read_to_eof(CompressedStream *stream)
{
    std::string out;
    std::vector<char> buffer(4096);
    for (int round = 0; round < 1000 && cs_eof(stream) == 0; ++round) {
        const int32_t n = cs_read(stream, buffer.data(), static_cast<uint32_t>(buffer.size()));
        if (n > 0)
            out.append(buffer.data(), static_cast<size_t>(n));
    }
    return out;
}

using OutOfMemoryTest = EngineTest;

} // namespace

TEST_F(OutOfMemoryTest, InflateWithoutMemoryEndsTheRead)
{
    const std::string data = sample_text(30000);
    const std::string member = gzip_member(data);
    const std::string file = path("input.gz");
    write_file(file, member);
    Object reader = host.make<ScriptedReader>(member);
    for (bool overFile : {true, false}) {
        SCOPED_TRACE(overFile ? "file" : "reader object");
        Stream stream = overFile ? open_file(file) : open_reader(reader);
        ASSERT_NE(stream, nullptr);
        ASSERT_EQ(stream->status, Z_OK);
        stream->zstream.zalloc = refuse_allocation;
        const std::string got = read_to_eof(stream.get());
        EXPECT_LT(got.size(), data.size());
        EXPECT_TRUE(data.compare(0, got.size(), got) == 0);
        EXPECT_NE(cs_eof(stream.get()), 0) << "the loop ended";
        EXPECT_EQ(stream->status, Z_MEM_ERROR);
        char byte = 0;
        EXPECT_EQ(cs_read(stream.get(), &byte, 1), 0);
        EXPECT_EQ(stream->status, Z_MEM_ERROR);
    }
}
