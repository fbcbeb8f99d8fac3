// Writing: gzip members and bare deflate data to files and writer objects, the
// statistics, flushing, forward seeks, and failing sinks.
#include <vector>

#include "channels.h"
#include "engine_internal.h"
#include "engine_support.h"

using plughost::Object;
using plughost::ScriptedWriter;

namespace {

const std::string kHeader("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x0b", 10);

// Writes data in pieces of `piece` bytes.
void write_in_pieces(CompressedStream *stream, const std::string &data, size_t piece)
{
    for (size_t at = 0; at < data.size(); at += piece) {
        const size_t n = std::min(piece, data.size() - at);
        ASSERT_EQ(cs_write(stream, data.data() + at, static_cast<uint32_t>(n)), static_cast<int32_t>(n));
    }
}

struct Sizes {
    const char *name;
    std::string data;
};

std::vector<Sizes> sizes()
{
    return {
        {"Empty", ""},
        {"OneByte", "x"},
        {"ManyBlocks", sample_text(100000) + sample_random(5 * 16384 + 123)},
    };
}

class WriteSizes : public EngineTest, public ::testing::WithParamInterface<size_t> {};

} // namespace

// What the sink receives is one gzip member of the data, with the header the engine
// writes and a trailer matching the statistics handed out at close.
TEST_P(WriteSizes, AFramedStreamIsOneGzipMemberOfTheData)
{
    const std::string data = sizes()[GetParam()].data;
    for (bool toObject : {false, true}) {
        SCOPED_TRACE(toObject ? "writer object" : "file");
        const std::string file = path("out.gz");
        Object writer = host.make<ScriptedWriter>();
        Stream stream = toObject ? open_writer(writer) : open_file(file, "wb");
        ASSERT_NE(stream, nullptr);
        write_in_pieces(stream.get(), data, 10000);
        const Closed closed = close_stream(stream);
        const std::string sink = toObject ? writer.as<ScriptedWriter>()->data : read_file(file);

        EXPECT_EQ(closed.result, Z_OK);
        EXPECT_EQ(closed.uncompressedSize, data.size());
        EXPECT_EQ(closed.crc, crc_of(data));
        EXPECT_EQ(sink.size(), closed.compressedSize + 18u);
        EXPECT_EQ(sink.substr(0, 10), kHeader);
        EXPECT_EQ(u32le_at(sink, sink.size() - 8), crc_of(data));
        EXPECT_EQ(u32le_at(sink, sink.size() - 4), data.size());
        std::string back;
        int members = 0;
        EXPECT_TRUE(gunzip_members(sink, &back, &members));
        EXPECT_EQ(members, 1);
        EXPECT_TRUE(back == data);
    }
}

TEST_P(WriteSizes, AnUnframedStreamIsBareDeflateData)
{
    const std::string data = sizes()[GetParam()].data;
    Object writer = host.make<ScriptedWriter>();
    Stream stream = open_writer(writer, "wb", CsFormat::Deflate);
    write_in_pieces(stream.get(), data, 4000);
    const Closed closed = close_stream(stream);
    const std::string &sink = writer.as<ScriptedWriter>()->data;
    EXPECT_EQ(closed.result, Z_OK);
    EXPECT_EQ(sink.size(), closed.compressedSize);
    EXPECT_EQ(closed.uncompressedSize, data.size());
    EXPECT_EQ(closed.crc, crc_of(data));
    std::string back;
    EXPECT_TRUE(raw_inflate(sink, &back));
    EXPECT_TRUE(back == data);
}

INSTANTIATE_TEST_SUITE_P(Data, WriteSizes, ::testing::Range<size_t>(0, sizes().size()),
                         [](const ::testing::TestParamInfo<size_t> &info) {
                             return std::string(sizes()[info.param].name);
                         });

using WritingTest = EngineTest;

// The writer gets the header at open, then only whole blocks while data is
// written, then the rest and the trailer as two 4-byte strings at close.
TEST_F(WritingTest, AWriterObjectReceivesWholeBlocks)
{
    Object writer = host.make<ScriptedWriter>();
    auto *sink = writer.as<ScriptedWriter>();
    Stream stream = open_writer(writer);
    EXPECT_EQ(sink->writes, (std::vector<size_t>{10}));
    EXPECT_EQ(cs_write(stream.get(), "0123456789", 10), 10);
    EXPECT_EQ(cs_write(stream.get(), sample_text(90).data(), 90), 90);
    EXPECT_EQ(sink->writes.size(), 1u) << "nothing reaches the writer before a flush";

    write_in_pieces(stream.get(), sample_random(100000), 30000);
    ASSERT_GT(sink->writes.size(), 2u);
    for (size_t i = 1; i < sink->writes.size(); ++i)
        EXPECT_EQ(sink->writes[i], 16384u);
    const size_t whileWriting = sink->writes.size();
    EXPECT_EQ(close_stream(stream).result, Z_OK);
    ASSERT_GE(sink->writes.size(), whileWriting + 3);
    EXPECT_EQ(sink->writes[sink->writes.size() - 2], 4u);
    EXPECT_EQ(sink->writes.back(), 4u);
}

TEST_F(WritingTest, WithoutFramingNothingIsWrittenAtOpen)
{
    Object writer = host.make<ScriptedWriter>();
    Stream stream = open_writer(writer, "wb", CsFormat::Deflate);
    EXPECT_TRUE(writer.as<ScriptedWriter>()->writes.empty());
}

TEST_F(WritingTest, EmptyWritesChangeNothing)
{
    Stream stream = open_file(path("out.gz"), "wb");
    EXPECT_EQ(cs_write(stream.get(), "abc", 3), 3);
    const uint32_t crc = cs_crc(stream.get());
    EXPECT_EQ(cs_write(stream.get(), nullptr, 0), 0);
    EXPECT_EQ(cs_crc(stream.get()), crc);
    EXPECT_EQ(cs_tell(stream.get()), 3);
}

TEST_F(WritingTest, FlushingPushesOutAllDataSoFar)
{
    const std::string file = path("out.gz");
    Stream stream = open_file(file, "wb");
    const std::string data = sample_text(5000);
    cs_write(stream.get(), data.data(), static_cast<uint32_t>(data.size()));
    EXPECT_EQ(cs_flush(stream.get(), Z_FULL_FLUSH), Z_OK);
    EXPECT_EQ(cs_flush(stream.get(), Z_FULL_FLUSH), Z_OK) << "a second flush in a row is no error";
    const std::string sofar = read_file(file);
    std::string back;
    raw_inflate(sofar.substr(10), &back); // incomplete stream: inflate gives what it has
    EXPECT_TRUE(back == data);
    EXPECT_EQ(close_stream(stream).result, Z_OK);
}

TEST_F(WritingTest, ForwardSeeksWriteZeros)
{
    Object writer = host.make<ScriptedWriter>();
    Stream stream = open_writer(writer);
    EXPECT_EQ(cs_write(stream.get(), "0123456789", 10), 10);
    EXPECT_EQ(stream->inputBuffer, nullptr);
    EXPECT_EQ(cs_seek(stream.get(), 1000, SEEK_SET), 1000);
    EXPECT_EQ(cs_tell(stream.get()), 1000);
    EXPECT_EQ(cs_seek(stream.get(), 40000, SEEK_CUR), 41000) << "more than one zero block";
    EXPECT_EQ(cs_seek(stream.get(), 5, SEEK_SET), -1) << "never backward";
    EXPECT_EQ(cs_seek(stream.get(), -1, SEEK_CUR), -1);
    EXPECT_EQ(cs_seek(stream.get(), 0, SEEK_END), -1);
    EXPECT_EQ(cs_tell(stream.get()), 41000);
    EXPECT_EQ(cs_write(stream.get(), "end", 3), 3);

    const std::string expected = "0123456789" + std::string(40990, '\0') + "end";
    const Closed closed = close_stream(stream);
    EXPECT_EQ(closed.uncompressedSize, expected.size());
    EXPECT_EQ(closed.crc, crc_of(expected));
    std::string back;
    int members = 0;
    EXPECT_TRUE(gunzip_members(writer.as<ScriptedWriter>()->data, &back, &members));
    EXPECT_EQ(members, 1);
    EXPECT_TRUE(back == expected);
}

TEST_F(WritingTest, ModeDigitsAndStrategyLettersTune)
{
    const std::string data = sample_text(200000);
    std::vector<uint32_t> compressed;
    for (const char *mode : {"wb1", "wb9", "wbh", "wbf"}) {
        SCOPED_TRACE(mode);
        const std::string file = path("out.gz");
        Stream stream = open_file(file, mode);
        ASSERT_NE(stream, nullptr);
        write_in_pieces(stream.get(), data, 65536);
        const Closed closed = close_stream(stream);
        compressed.push_back(closed.compressedSize);
        std::string back;
        int members = 0;
        EXPECT_TRUE(gunzip_members(read_file(file), &back, &members));
        EXPECT_EQ(members, 1);
        EXPECT_TRUE(back == data);
    }
    EXPECT_LT(compressed[1], compressed[0]) << "level 9 packs tighter than level 1";
    EXPECT_GT(compressed[2], compressed[1]) << "Huffman codes alone find no repeats";
}

TEST_F(WritingTest, OperationsOnNullOrReadingStreamsAreRefused)
{
    uint32_t u = 7, c = 7, crc = 7;
    EXPECT_EQ(cs_write(nullptr, "x", 1), Z_STREAM_ERROR);
    EXPECT_EQ(cs_flush(nullptr, Z_FULL_FLUSH), Z_STREAM_ERROR);
    EXPECT_EQ(cs_drain(nullptr, Z_FINISH), Z_STREAM_ERROR);
    EXPECT_EQ(cs_close(nullptr, &u, &c, &crc), Z_STREAM_ERROR);

    Stream reading = open_content("text", "in");
    EXPECT_EQ(cs_write(reading.get(), "x", 1), Z_STREAM_ERROR);
    EXPECT_EQ(cs_flush(reading.get(), Z_FULL_FLUSH), Z_STREAM_ERROR);
    EXPECT_EQ(cs_close(reading.release(), &u, &c, &crc), Z_OK);
    EXPECT_EQ(u, 7u) << "a reading stream hands out no statistics";
}

TEST_F(WritingTest, AWriterWithoutAWriteRoutineGivesNoStream)
{
    Object writer = host.make<ScriptedWriter>();
    EXPECT_EQ(cs_open("", "wb", writer.get(), nullptr, nullptr, nullptr, CsFormat::Gzip), nullptr);
    EXPECT_TRUE(writer.as<ScriptedWriter>()->writes.empty());
}

// ---- Failing sinks -------------------------------------------------------------------

// A file that takes nothing fails at the open, where the header is flushed to
// it: nothing is written after, and closing reports the failure.
TEST_F(WritingTest, AFileThatTakesNothingFailsAtTheOpen)
{
#ifdef _WIN32
    GTEST_SKIP() << "no full device";
#else
    Stream stream = open_file("/dev/full", "wb");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->status, Z_ERRNO);
    EXPECT_EQ(cs_write(stream.get(), "data", 4), 0);
    EXPECT_EQ(stream->crc, crc_of(""));
    EXPECT_EQ(cs_tell(stream.get()), -1);
    EXPECT_EQ(cs_flush(stream.get(), Z_FULL_FLUSH), Z_ERRNO);
    const Closed closed = close_stream(stream);
    EXPECT_EQ(closed.result, Z_ERRNO);
    EXPECT_EQ(closed.uncompressedSize, 0xdeadbeef) << "the out-values keep their old values";
    EXPECT_EQ(closed.crc, 0xdeadbeef);
#endif
}

// The header reaches the file before the open returns; the data waits for a
// full block, a flush or the close.
TEST_F(WritingTest, TheHeaderReachesTheFileAtTheOpen)
{
    const std::string file = path("opened.gz");
    Stream stream = open_file(file, "wb");
    EXPECT_EQ(cs_write(stream.get(), "a line\n", 7), 7);
    const std::string held = read_file(file);
    EXPECT_EQ(held.size(), 10u);
    EXPECT_TRUE(held.compare(0, 3, "\x1f\x8b\x08") == 0);
    ASSERT_EQ(close_stream(stream).result, Z_OK);
    std::string back;
    EXPECT_TRUE(gunzip_members(read_file(file), &back));
    EXPECT_TRUE(back == "a line\n");
}

// A file that fills up at a chosen size (the header fits, nothing more).
TEST_F(WritingTest, AFailingFileAtCloseKeepsTheOutValues)
{
#ifdef _WIN32
    GTEST_SKIP() << "no file size limit";
#else
    // The finishing flush already meets the failure.
    FileSizeLimit headerOnly(10);
    Stream stream = open_file(path("large.gz"), "wb");
    const std::string data = sample_random(12000);
    EXPECT_EQ(cs_write(stream.get(), data.data(), 12000), 12000);
    const Closed closed = close_stream(stream);
    EXPECT_EQ(closed.result, Z_ERRNO);
    EXPECT_EQ(closed.compressedSize, 0xdeadbeef);
    EXPECT_EQ(closed.uncompressedSize, 0xdeadbeef);

    // Output small enough to wait in the writer fails only at the close.
    Stream small = open_file(path("small.gz"), "wb");
    EXPECT_EQ(cs_write(small.get(), "short", 5), 5);
    EXPECT_EQ(close_stream(small).result, Z_ERRNO);
#endif
}

// A file that takes only part of a block may have lost buffered bytes with it:
// writing stops there, the CRC-32 covering exactly what deflate took, and the
// stream writes nothing more, even when the file would take writes again.
TEST_F(WritingTest, AShortFileWriteFailsTheStreamForGood)
{
#ifdef _WIN32
    GTEST_SKIP() << "no file size limit";
#else
    const std::string file = path("limited.gz");
    Stream stream = open_file(file, "wb");
    const std::string data = sample_random(100000);
    int32_t taken = 0;
    {
        FileSizeLimit limited(20000);
        taken = cs_write(stream.get(), data.data(), static_cast<uint32_t>(data.size()));
    }
    EXPECT_GT(taken, 0);
    EXPECT_LT(taken, static_cast<int32_t>(data.size()));
    EXPECT_EQ(stream->status, Z_ERRNO);
    EXPECT_EQ(static_cast<int32_t>(stream->zstream.total_in), taken);
    EXPECT_EQ(stream->crc, crc_of(data.substr(0, static_cast<size_t>(taken))));
    const uint64_t size = read_file(file).size();

    const auto rest = static_cast<uint32_t>(data.size()) - static_cast<uint32_t>(taken);
    EXPECT_EQ(cs_write(stream.get(), data.data() + taken, rest), 0);
    EXPECT_EQ(cs_tell(stream.get()), -1);
    EXPECT_EQ(cs_move(stream.get(), 10, SEEK_CUR), -1);
    EXPECT_EQ(cs_set_level(stream.get(), 6), Z_ERRNO) << "the level in effect too";
    EXPECT_EQ(cs_set_level(stream.get(), 10), Z_STREAM_ERROR);
    EXPECT_EQ(cs_flush(stream.get(), Z_FULL_FLUSH), Z_ERRNO);
    const Closed closed = close_stream(stream);
    EXPECT_EQ(closed.result, Z_ERRNO);
    EXPECT_EQ(closed.uncompressedSize, 0xdeadbeef) << "no statistics for a damaged member";
    EXPECT_EQ(read_file(file).size(), size) << "nothing more reached the file";
#endif
}

// A block the host cannot make a string of is not silently dropped.
TEST_F(WritingTest, AWriterBlockTheHostCannotBuildIsAFailedWrite)
{
    Object writer = host.make<ScriptedWriter>();
    Stream stream = open_writer(writer);
    host.faults.failBuildString = [](int32_t length) { return length == 16384; };
    const std::string data = sample_random(100000);
    const int32_t taken = cs_write(stream.get(), data.data(), static_cast<uint32_t>(data.size()));
    EXPECT_LT(taken, static_cast<int32_t>(data.size()));
    EXPECT_EQ(stream->status, Z_ERRNO);
    EXPECT_EQ(stream->crc, crc_of(data.substr(0, static_cast<size_t>(taken))));
    EXPECT_EQ(writer.as<ScriptedWriter>()->writes, (std::vector<size_t>{10}));

    // The stream has failed for good: once the host can build strings again,
    // nothing more goes out, and the close reports the failure.
    host.faults.failBuildString = nullptr;
    EXPECT_EQ(cs_write(stream.get(), data.data(), 100), 0);
    const Closed closed = close_stream(stream);
    EXPECT_EQ(closed.result, Z_ERRNO);
    EXPECT_EQ(writer.as<ScriptedWriter>()->writes, (std::vector<size_t>{10}));
}

// Small writes wait to be deflated together, yet the CRC-32, the size and the
// position count them at once, and a level change, a forward seek, a flush or a
// larger write between them keeps the bytes in order.
TEST_F(WritingTest, SmallWritesCountAtOnceAndComeOutInOrder)
{
    Object writer = host.make<ScriptedWriter>();
    Stream stream = open_writer(writer);
    std::string written;
    auto write = [&](const std::string &piece) {
        ASSERT_EQ(cs_write(stream.get(), piece.data(), static_cast<uint32_t>(piece.size())),
                  static_cast<int32_t>(piece.size()));
        written += piece;
        EXPECT_EQ(cs_crc(stream.get()), crc_of(written));
        EXPECT_EQ(cs_uncompressed_size(stream.get()), written.size());
        EXPECT_EQ(cs_tell(stream.get()), static_cast<int32_t>(written.size()));
    };
    const std::string text = sample_text(40000);
    for (size_t at = 0; at < 20000; at += 10)
        write(text.substr(at, 10));
    ASSERT_EQ(cs_set_level(stream.get(), 1), Z_OK);
    write(text.substr(20000, 100));
    ASSERT_EQ(cs_move(stream.get(), 50, SEEK_CUR), 0);
    written += std::string(50, '\0');
    write(text.substr(20100, 4095));
    write(text.substr(24195, 4096));
    write("tail");
    ASSERT_EQ(cs_flush(stream.get(), Z_SYNC_FLUSH), Z_OK);
    write("after the flush");
    const Closed closed = close_stream(stream);
    EXPECT_EQ(closed.crc, crc_of(written));
    std::string data;
    ASSERT_TRUE(gunzip_members(writer.as<ScriptedWriter>()->data, &data));
    EXPECT_EQ(data, written);
}
