// ZStream: both directions over files and over channel objects, another ZStream
// included.
#include "zstream_support.h"

using namespace plughost;

namespace {

// Chosen so that it does not divide the sizes read below: 40000 bytes make five full pieces and
// one of 5000, so a short last Read is covered as well.
constexpr int32_t kPiece = 7000;

} // namespace

using ZStreamClass = ZStreamTest;

TEST_F(ZStreamClass, RoundTripOverAFile)
{
    TempPath path(".gz");
    const std::string data = sample_text(40000);
    {
        // The last argument picks the direction: true writes, false reads.
        Object w = host.create("ZStream", kOverFile, host.folder_item(path.str()), true);
        w.call(kWrite, host.string(data));
        EXPECT_EQ(w.get<int32_t>("ErrorValue"), 0);
        // A stream open for writing is not at its end, though nothing can be read from it.
        EXPECT_FALSE(w.call<bool>(kEOF));
    } // closed by destruction
    std::string check;
    ASSERT_TRUE(gunzip_members(read_file(path.str()), &check));
    EXPECT_EQ(check, data);
    Object r = host.create("ZStream", kOverFile, host.folder_item(path.str()), false);
    EXPECT_EQ(read_all(r, kPiece), data);
    EXPECT_TRUE(r.call<bool>(kEOF));
}

TEST_F(ZStreamClass, AFileThatIsNotGzipReadsBackUnchanged)
{
    TempPath path(".txt");
    // The length is given because of the NUL inside. The last byte, 0x1f, is also the first byte
    // of gzip's signature, and here it must pass through as plain data.
    const std::string bytes("plain\0bytes\x1f", 12);
    write_file(path.str(), bytes);
    Object r = host.create("ZStream", kOverFile, host.folder_item(path.str()), false);
    EXPECT_EQ(read_all(r, kPiece), bytes);
    EXPECT_EQ(r.call<int32_t>(kLastError), 0);
}

TEST_F(ZStreamClass, AMissingFileFailsTheOpen)
{
    Object r = host.create("ZStream", kOverFile, host.folder_item("/nonexistent/dir/file.gz"), false);
    EXPECT_EQ(r.get<int32_t>("ErrorValue"), 1);
    EXPECT_EQ(r.call<int32_t>(kLastError), 1);
    // A failed open answers nil, not an empty string.
    EXPECT_TRUE(r.call<String>(kRead, 10).is_nil());
    EXPECT_TRUE(r.call<bool>(kEOF)) << "nothing will ever be read";
    EXPECT_EQ(r.get<int32_t>("Position"), 0);
}

TEST_F(ZStreamClass, WriterChannelGetsHeaderInTheConstructorAndTrailerLast)
{
    Object sink = host.make<ScriptedWriter>();
    auto *log = sink.as<ScriptedWriter>();
    Object reader = host.make<ScriptedReader>("unused");
    {
        Object w = host.create("ZStream", kOverChannels, true, sink, reader);
        EXPECT_EQ(log->writes, std::vector<size_t>{10});
        w.call(kWrite, host.string("over a channel"));
        // The 14 bytes of text wait in the compressor, so the header is still the only write.
        EXPECT_EQ(log->writes.size(), 1u);
        EXPECT_EQ(host.references(reader.get()), 2); // held though not used
    }
    EXPECT_EQ(host.references(reader.get()), 1);
    EXPECT_TRUE(reader.as<ScriptedReader>()->calls.empty());
    // The stream is gone by now, but the test's own reference keeps the sink and its data alive.
    const std::string &out = log->data;
    EXPECT_EQ(u32le_at(out, out.size() - 8), crc_of("over a channel"));
    // The trailer's last field is the uncompressed length, and "over a channel" has 14 characters.
    EXPECT_EQ(u32le_at(out, out.size() - 4), 14u);
    std::string back;
    ASSERT_TRUE(gunzip_members(out, &back));
    EXPECT_EQ(back, "over a channel");
}

TEST_F(ZStreamClass, ReaderChannelIsReadThroughReadAndLastError)
{
    const std::string data = sample_text(60000);
    Object source = host.make<ScriptedReader>(gzip_member(data));
    source.as<ScriptedReader>()->blockSizes = {1000};
    Object r = host.create("ZStream", kOverChannels, false, kNilObject, source);
    EXPECT_EQ(read_all(r, kPiece), data);
    // The source records the name of each method called on it. The stream is expected to ask for
    // LastError right after its first Read.
    const std::vector<std::string> &calls = source.as<ScriptedReader>()->calls;
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0], "Read");
    EXPECT_EQ(calls[1], "LastError");
}

TEST_F(ZStreamClass, AnotherZStreamServesAsWriterAndAsReader)
{
    const std::string data = sample_text(30000);
    TempPath path(".gz.gz");
    {
        // The outer stream's gzip output is compressed once more by the inner one, so the file
        // holds two layers.
        Object inner = host.create("ZStream", kOverFile, host.folder_item(path.str()), true);
        Object outer = host.create("ZStream", kOverChannels, true, inner, kNilObject);
        EXPECT_EQ(outer.call<int32_t>(kLastError), 0);
        outer.call(kWrite, host.string(data));
        // The outer stream closes first because its trailer still has to go through the inner one.
        outer.call("Close");
        inner.call("Close");
    }
    std::string once, twice;
    ASSERT_TRUE(gunzip_members(read_file(path.str()), &once));
    ASSERT_TRUE(gunzip_members(once, &twice));
    EXPECT_EQ(twice, data);

    // Reading takes the layers off in turn: the inner stream decodes the file, and what it
    // delivers is again gzip data for the outer one.
    Object inner = host.create("ZStream", kOverFile, host.folder_item(path.str()), false);
    Object outer = host.create("ZStream", kOverChannels, false, kNilObject, inner);
    EXPECT_EQ(outer.call<int32_t>(kLastError), 0);
    EXPECT_EQ(read_all(outer, kPiece), data);
}

TEST_F(ZStreamClass, NoChannelForTheDirectionFailsTheOpen)
{
    Object sink = host.make<ScriptedWriter>();
    Object reader = host.make<ScriptedReader>(gzip_member("x"));
    // Writing without a writer and reading without a reader: the nil FolderItem
    // gives no path, and the objects for the other direction are only held.
    Object w = host.create("ZStream", kOverChannels, true, kNilObject, reader);
    Object r = host.create("ZStream", kOverChannels, false, sink, kNilObject);
    // A channel for the other direction is no substitute: both opens fail with 1.
    EXPECT_EQ(w.get<int32_t>("ErrorValue"), 1);
    EXPECT_EQ(r.get<int32_t>("ErrorValue"), 1);
    // Even after a failed open each stream keeps its reference to the object it was given.
    EXPECT_EQ(host.references(reader.get()), 2);
    EXPECT_EQ(host.references(sink.get()), 2);
    EXPECT_TRUE(sink.as<ScriptedWriter>()->data.empty());
}
