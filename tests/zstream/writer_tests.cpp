// ZStreamWriter: gzip files, writer objects, bare deflate into a BinaryStream,
// block writes and the statistics.
#include <cstring>

#include "zstream_support.h"

using namespace plughost;

namespace {

// The properties arrive as signed Int32 and are kept unsigned here, so they compare directly with
// zlib's CRC and with byte counts.
struct Statistics {
    uint32_t crc, compressed, uncompressed;
};

Statistics statistics(const Object &w)
{
    // The casts keep all 32 bits: a CRC of 0x80000000 is read as -2147483648 and turns back into
    // 0x80000000.
    return {static_cast<uint32_t>(w.get<int32_t>("CRC")), static_cast<uint32_t>(w.get<int32_t>("CompressedSize")),
            static_cast<uint32_t>(w.get<int32_t>("UncompressedSize"))};
}

// Fills the writer's buffer with `bytes` (at most its size) and writes them.
void write_block(const Object &w, std::string_view bytes)
{
    // The Buffer property hands out the block the writer itself compresses from, so no set is
    // needed after the copy. Each call fills from offset 0, and what an earlier, longer block left
    // behind its end stays there.
    Object buffer = w.get<Object>("Buffer");
    std::memcpy(buffer.as<MemoryBlock>()->bytes.data(), bytes.data(), bytes.size());
    w.call(kWriteBlock, static_cast<int32_t>(bytes.size()));
}

} // namespace

using ZStreamWriterTest = ZStreamTest;

TEST_F(ZStreamWriterTest, FileHoldsHeaderDeflateDataAndTrailer)
{
    // The data goes in as two writes, 60000 and 40000 bytes, yet must come out as one member with
    // one CRC over both.
    TempPath path(".gz");
    const std::string data = sample_text(100000);
    Object w = host.create("ZStreamWriter", kWriterToFile, host.folder_item(path.str()));
    EXPECT_EQ(w.call<int32_t>(kLastError), 0);
    w.call(kWrite, host.string(data.substr(0, 60000)));
    w.call(kWrite, host.string(data.substr(60000)));
    EXPECT_EQ(w.call<int32_t>(kLastError), 0);
    w.call("Close");
    EXPECT_EQ(w.call<int32_t>(kLastError), 0);

    const Statistics s = statistics(w);
    const std::string file = read_file(path.str());
    // CompressedSize counts the deflate data alone; the other 18 bytes are the 10-byte header and
    // the 8-byte trailer. It is an ASSERT because the offsets below are counted back from the end
    // of the file.
    ASSERT_EQ(file.size(), s.compressed + 18u);
    // The explicit length is needed because the fourth byte is a NUL. That flags byte of 0 means
    // no file name or other optional field follows, which keeps the header at 10 bytes.
    EXPECT_EQ(file.substr(0, 4), std::string("\x1f\x8b\x08\x00", 4));
    // The trailer is the CRC-32 and then the input length, both little-endian.
    EXPECT_EQ(u32le_at(file, file.size() - 8), s.crc);
    EXPECT_EQ(u32le_at(file, file.size() - 4), s.uncompressed);
    EXPECT_EQ(s.crc, crc_of(data));
    EXPECT_EQ(s.uncompressed, data.size());
    std::string back;
    ASSERT_TRUE(gunzip_members(file, &back));
    EXPECT_EQ(back, data);
    // Where gzip is installed, a decoder outside this process has to accept the file too.
    if (have_program("gzip")) {
        EXPECT_EQ(std::system(("gzip -t '" + path.str() + "'").c_str()), 0);
    }
}

TEST_F(ZStreamWriterTest, BinaryStreamGetsBareDeflateOrOneMember)
{
    const std::string data = sample_text(50000);
    for (bool framing : {false, true}) {
        SCOPED_TRACE(framing ? "with gzip framing" : "bare deflate");
        WritingObject sink(host, framing ? Sink::FramedBinaryStream : Sink::BareBinaryStream);
        const Object &w = sink.object();
        w.call(kWrite, host.string(data));
        w.call("Close");
        const Statistics s = statistics(w);
        EXPECT_EQ(s.crc, crc_of(data));
        EXPECT_EQ(s.uncompressed, data.size());
        // CompressedSize leaves the framing out, so the sink holds exactly that many bytes for
        // bare deflate and 18 more for a gzip member.
        EXPECT_EQ(sink.held().size(), s.compressed + (framing ? 18u : 0u));
        std::string back;
        EXPECT_TRUE(sink.inflate_held(&back));
        EXPECT_EQ(back, data);
    }
}

TEST_F(ZStreamWriterTest, WriterObjectGetsHeaderAtOpenAndTheRestLater)
{
    Object sink = host.make<ScriptedWriter>();
    auto *log = sink.as<ScriptedWriter>();
    Object w = host.create("ZStreamWriter", kWriterToChannel, sink);
    // The constructor alone has already passed on the 10-byte header, as a single write.
    EXPECT_EQ(log->writes, std::vector<size_t>{10});
    w.call(kWrite, host.string("a little text"));
    // The compressor holds back so short a text until Close, so the sink has seen no second write
    // yet.
    EXPECT_EQ(log->writes.size(), 1u);
    w.call("Close");
    std::string back;
    ASSERT_TRUE(gunzip_members(log->data, &back));
    EXPECT_EQ(back, "a little text");
}

TEST_F(ZStreamWriterTest, DestructionWithoutCloseFinishesTheMember)
{
    Object sink = host.make<ScriptedWriter>();
    {
        Object w = host.create("ZStreamWriter", kWriterToChannel, sink);
        w.call(kWrite, host.string("left open"));
        // One reference is this test's own variable, the other is the writer's.
        EXPECT_EQ(host.references(sink.get()), 2);
    }
    // The destroyed writer has let go of the sink, and the deflate data and trailer must have
    // reached it before that.
    EXPECT_EQ(host.references(sink.get()), 1);
    std::string back;
    ASSERT_TRUE(gunzip_members(sink.as<ScriptedWriter>()->data, &back));
    EXPECT_EQ(back, "left open");
}

TEST_F(ZStreamWriterTest, AnotherZStreamWriterServesAsWriter)
{
    const std::string data = sample_text(70000);
    Object sink = host.make<ScriptedWriter>();
    // The inner writer compresses the outer writer's gzip output, so the sink ends up with gzip
    // data inside gzip data.
    Object inner = host.create("ZStreamWriter", kWriterToChannel, sink);
    {
        Object outer = host.create("ZStreamWriter", kWriterToChannel, inner);
        EXPECT_EQ(outer.call<int32_t>(kLastError), 0);
        outer.call(kWrite, host.string(data));
        outer.call("Close");
        // What the inner writer took in is the outer's whole member: its deflate data plus 18
        // bytes of framing. The inner one is still open, so this is its running count.
        EXPECT_EQ(static_cast<uint32_t>(inner.get<int32_t>("UncompressedSize")),
                  static_cast<uint32_t>(outer.get<int32_t>("CompressedSize")) + 18u);
    }
    // The inner writer must close after the outer one, whose last data and trailer still have to
    // pass through it.
    inner.call("Close");
    std::string once, twice;
    ASSERT_TRUE(gunzip_members(sink.as<ScriptedWriter>()->data, &once));
    ASSERT_TRUE(gunzip_members(once, &twice));
    EXPECT_EQ(twice, data);
}

TEST_F(ZStreamWriterTest, WriterWithoutWriteRoutineFailsTheOpen)
{
    // The empty list leaves this object without any interface, so the channel constructor finds
    // nothing to write through.
    Object noInterfaces = host.make<ScriptedWriter>(std::vector<std::string>{});
    Object viaInterface = host.create("ZStreamWriter", kWriterToChannel, noInterfaces);
    EXPECT_EQ(viaInterface.call<int32_t>(kLastError), 1);
    EXPECT_EQ(viaInterface.get<int32_t>("Position"), 0);
    // With its default interfaces the same class works as a channel in the tests above, but it
    // fails when handed over as a BinaryStream.
    Object noMethod = host.make<ScriptedWriter>();
    Object viaMethod = host.create("ZStreamWriter", kWriterToBinaryStream, noMethod, true);
    EXPECT_EQ(viaMethod.call<int32_t>(kLastError), 1);
    // Writing to a stream that failed to open leaves LastError at 1, and not even a header gets to
    // the object.
    viaMethod.call(kWrite, host.string("nowhere"));
    EXPECT_EQ(viaMethod.call<int32_t>(kLastError), 1);
    EXPECT_TRUE(noMethod.as<ScriptedWriter>()->data.empty());
}

TEST_F(ZStreamWriterTest, StatisticsAreLiveWhileOpenAndFixedAfterClose)
{
    WritingObject sink(host, Sink::FramedBinaryStream);
    const Object &w = sink.object();
    const Statistics atOpen = statistics(w);
    EXPECT_EQ(atOpen.crc, 0u);
    EXPECT_EQ(atOpen.compressed, 0u);
    EXPECT_EQ(atOpen.uncompressed, 0u);

    const std::string data = sample_text(200000);
    w.call(kWrite, host.string(data));
    const Statistics live = statistics(w);
    EXPECT_EQ(live.uncompressed, data.size());
    EXPECT_EQ(live.crc, crc_of(data));
    // While the stream is open, Position is the count of uncompressed bytes.
    EXPECT_EQ(w.get<int32_t>("Position"), static_cast<int32_t>(data.size()));

    w.call("Close");
    const Statistics closed = statistics(w);
    EXPECT_EQ(closed.uncompressed, live.uncompressed);
    EXPECT_EQ(closed.crc, live.crc);
    // Close flushes what the compressor still holds, so the compressed size may grow, while the
    // CRC and the input size are already final.
    EXPECT_GE(closed.compressed, live.compressed);
    // Unlike the statistics, Position does not outlive the stream.
    EXPECT_EQ(w.get<int32_t>("Position"), 0);
    // A second Close must change nothing, neither adding to the counts nor ending the data again.
    w.call("Close");
    EXPECT_EQ(statistics(w).compressed, closed.compressed);
}

TEST_F(ZStreamWriterTest, CrcAboveTwoToThe31ReadsNegative)
{
    // Find a short text whose CRC-32 has its top bit set.
    std::string data = "a";
    // The CRC-32 of "a" is 0xE8B7BE43, which is above the limit already, so the loop adds nothing.
    while (crc_of(data) < 0x80000000u)
        data += 'a';
    WritingObject sink(host, Sink::BareBinaryStream);
    const Object &w = sink.object();
    w.call(kWrite, host.string(data));
    // Read as Int32, 0xE8B7BE43 is -390611389; the cast in the next check brings the unsigned
    // value back.
    EXPECT_LT(w.get<int32_t>("CRC"), 0);
    EXPECT_EQ(static_cast<uint32_t>(w.get<int32_t>("CRC")), crc_of(data));
}

TEST_F(ZStreamWriterTest, ForwardSeekWritesZerosAndBackwardSeekFails)
{
    WritingObject sink(host, Sink::FramedBinaryStream);
    const Object &w = sink.object();
    w.call(kWrite, host.string("0123456789"));
    // With false the offset counts from the start: from position 10 to 1000 the writer has to
    // supply 990 zeros.
    w.call(kSeek, 1000, false);
    EXPECT_EQ(w.call<int32_t>(kLastError), 0);
    EXPECT_EQ(w.get<int32_t>("Position"), 1000);
    // With true the offset counts from the current position, so 1000 + 24 gives 1024.
    w.call(kSeek, 24, true);
    EXPECT_EQ(w.get<int32_t>("UncompressedSize"), 1024);
    const std::string expected = "0123456789" + std::string(1014, '\0');
    EXPECT_EQ(static_cast<uint32_t>(w.get<int32_t>("CRC")), crc_of(expected));
    // Data already compressed cannot be taken back, so a target below 1024 fails. Position stays
    // put and the stream remains usable: Close still completes a member that decodes in full.
    w.call(kSeek, 5, false);
    EXPECT_EQ(w.call<int32_t>(kLastError), -1);
    EXPECT_EQ(w.get<int32_t>("Position"), 1024);
    w.call("Close");
    std::string back;
    ASSERT_TRUE(sink.inflate_held(&back));
    EXPECT_EQ(back, expected);
}

TEST_F(ZStreamWriterTest, WriteBlockWritesFromTheBufferAndRefusesCountsOutsideIt)
{
    WritingObject sink(host, Sink::BareBinaryStream);
    const Object &w = sink.object();
    Object buffer = w.get<Object>("Buffer");
    ASSERT_EQ(buffer.as<MemoryBlock>()->bytes.size(), 4096u);
    write_block(w, "first block ");
    write_block(w, "second");
    EXPECT_EQ(w.call<int32_t>(kLastError), 0);
    w.call(kWriteBlock, 3); // the buffer is not cleared: "sec" again
    // 12 bytes of "first block ", 6 of "second" and 3 of "sec" make 21.
    EXPECT_EQ(w.get<int32_t>("UncompressedSize"), 21);

    struct Case {
        int32_t count;
        int32_t lastError;
        bool startFromError; // lastError 1 before the call, else 0
    } cases[] = {
        {0, 1, true},  // nothing to do: unchanged
        {-1, 1, true}, // what a failed ProcessBoundBlock passes on: like 0
        {-2, 0, false},        {INT32_MIN, 0, false}, {4097, 1, false}, // beyond the buffer: nothing written, reported
        {INT32_MAX, 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.count);
        // Counts 0 and -1 must leave LastError alone. Starting them from 1 shows this, since a
        // call that reset it to 0 would go unnoticed from a start at 0.
        if (c.startFromError) {
            // A short write sets lastError to 1 without writing anything.
            w.call(kWriteBlock, 5000);
            ASSERT_EQ(w.call<int32_t>(kLastError), 1);
        } else {
            // The empty block does nothing, and the successful Write then clears an error left by
            // the case before, at the price of one "x" in the output.
            w.call(kWriteBlock, 0);
            w.call(kWrite, host.string("x"));
            ASSERT_EQ(w.call<int32_t>(kLastError), 0);
        }
        // Taken only now because the "x" above has already moved the count.
        const int32_t before = w.get<int32_t>("UncompressedSize");
        w.call(kWriteBlock, c.count);
        EXPECT_EQ(w.call<int32_t>(kLastError), c.lastError);
        EXPECT_EQ(w.get<int32_t>("UncompressedSize"), before);
    }
    w.call("Close");
    std::string back;
    ASSERT_TRUE(sink.inflate_held(&back));
    // The 21 bytes from before the loop, then one "x" for each of the four cases that do not start
    // from an error.
    EXPECT_EQ(back, "first block secondsecxxxx");
}

TEST_F(ZStreamWriterTest, BufferGivenToTheConstructorIsTheBuffer)
{
    TempPath path(".gz");
    Object block = host.memory_block(100);
    Object w = host.create("ZStreamWriter", "Constructor(dst as FolderItem,buffer as MemoryBlock)",
                           host.folder_item(path.str()), block);
    // The identity is compared, not the contents: the writer has to use the caller's block itself
    // and not a copy.
    EXPECT_EQ(w.get<Object>("Buffer").get(), block.get());
    // The limit follows the given block, not the usual 4096 bytes: 101 is one too many, 100 uses
    // it to the end.
    w.call(kWriteBlock, 101);
    EXPECT_EQ(w.call<int32_t>(kLastError), 1);
    w.call(kWriteBlock, 100);
    EXPECT_EQ(w.call<int32_t>(kLastError), 0);
    // Setting nil makes the writer drop the block; the next read of Buffer answers a new one of
    // the default size.
    w.set("Buffer", kNilObject);
    Object fresh = w.get<Object>("Buffer");
    EXPECT_NE(fresh.get(), block.get());
    EXPECT_EQ(fresh.as<MemoryBlock>()->bytes.size(), 4096u);
    // Only this test's variable still refers to the block.
    EXPECT_EQ(host.references(block.get()), 1);
}

#if defined(__linux__)
// The header is flushed at the open, so a file that takes nothing fails there.
TEST_F(ZStreamWriterTest, AFileThatTakesNothingFailsAtTheOpen)
{
    // On Linux every write to /dev/full fails for lack of space, while opening it succeeds.
    Object w = host.create("ZStreamWriter", kWriterToFile, host.folder_item("/dev/full"));
    ASSERT_EQ(w.call<int32_t>(kLastError), -1);
    // The stream never opened, so Write reports 1; after Close, LastError answers the -1 of the
    // open again.
    w.call(kWrite, host.string(sample_text(100000)));
    EXPECT_EQ(w.call<int32_t>(kLastError), 1);
    w.call("Close");
    EXPECT_EQ(w.call<int32_t>(kLastError), -1);
}
#endif
