// ZStreamReader: gzip, several members and pass-through data by Read and by
// ReadBlock, binding to a block writer, and the buffer.
#include "zstream_support.h"

using namespace plughost;

namespace {

// A source of compressed input: a file or a reader object.
struct Source {
    const char *label;
    Over over;
};
const Source kSources[] = {{"file", Over::File}, {"reader object", Over::Channel}};

} // namespace

using ZStreamReaderTest = ZStreamTest;

TEST_F(ZStreamReaderTest, ReadsGzipMembersAndPassThroughByRead)
{
    const std::string a = sample_text(30000), b = sample_text(5000) + "tail";
    struct Case {
        const char *label;
        std::string input;
        std::string expected;
    } cases[] = {
        {"one member", gzip_member(a), a},
        {"two members", gzip_member(a) + gzip_member(b, 9), a + b},
        {"not gzip", b, b},
        {"empty", "", ""},
    };
    for (const Source &source : kSources)
        for (const Case &c : cases)
            for (int32_t piece : {1000, 65536}) {
                // With pieces of 1000 the 30000-byte input ends exactly on a piece and the
                // 35004-byte one leaves four bytes; 65536 asks for more than there is.
                SCOPED_TRACE(std::string(source.label) + ", " + c.label + ", pieces of " + std::to_string(piece));
                StreamInput input(host, source.over, c.input);
                Object r = input.zstream_reader(host);
                EXPECT_EQ(r.call<int32_t>(kLastError), 0);
                EXPECT_EQ(read_all(r, piece), c.expected);
                EXPECT_EQ(r.call<int32_t>(kLastError), 0);
                EXPECT_TRUE(r.call<bool>(kEOF));
                // A Read past the end gives an empty String, not nil, and must not move Position,
                // which counts uncompressed bytes over all members.
                String atEnd = r.call<String>(kRead, 10);
                EXPECT_FALSE(atEnd.is_nil());
                EXPECT_EQ(atEnd.view(), "");
                EXPECT_EQ(r.get<int32_t>("Position"), static_cast<int32_t>(c.expected.size()));
            }
}

TEST_F(ZStreamReaderTest, ReadBlockFillsWholeBuffersThenTheRestThenZero)
{
    const std::string data = sample_text(4096 * 2 + 2048);
    for (const Source &source : kSources)
        for (bool twoMembers : {false, true}) {
            SCOPED_TRACE(std::string(source.label) + (twoMembers ? ", two members" : ", one member"));
            // The first member ends at 5000, inside the second buffer. That ReadBlock has to go on
            // into the next member: 904 bytes from the first and 3192 from the second make up its
            // 4096.
            const std::string input = twoMembers ? gzip_member(data.substr(0, 5000)) + gzip_member(data.substr(5000))
                                                 : gzip_member(data);
            StreamInput in(host, source.over, input);
            Object r = in.zstream_reader(host);
            std::string out;
            for (int32_t expected : {4096, 4096, 2048, 0, 0}) {
                const int32_t n = r.call<int32_t>(kReadBlock);
                ASSERT_EQ(n, expected);
                EXPECT_EQ(r.call<int32_t>(kLastError), 0);
                out += buffer_bytes(r, n);
            }
            EXPECT_EQ(out, data);
        }
}

TEST_F(ZStreamReaderTest, ReadBlockFillsANewBufferUpToItsSize)
{
    StreamInput input(host, Over::Channel, gzip_member(sample_text(10000)));
    Object r = input.zstream_reader(host);
    EXPECT_EQ(r.call<int32_t>(kReadBlock), 4096);
    Object small = host.memory_block(100);
    // Taking a smaller buffer must not lose or repeat data: reading goes on at offset 4096 and
    // stops at 100 bytes, the size of the new block.
    r.set("Buffer", small);
    EXPECT_EQ(r.call<int32_t>(kReadBlock), 100);
    EXPECT_EQ(buffer_bytes(r, 100), sample_text(10000).substr(4096, 100));
    EXPECT_EQ(r.get<Object>("Buffer").get(), small.get());
}

TEST_F(ZStreamReaderTest, CorruptDataIsReportedAndStaysReported)
{
    std::string corrupt = gzip_member(sample_text(3000));
    // The trailer is the last eight bytes with the CRC first, so size - 6 is the third CRC byte.
    // XOR with a nonzero value is certain to change it.
    corrupt[corrupt.size() - 6] ^= 0x55; // the trailer's CRC-32
    StreamInput input(host, Over::Channel, corrupt);
    Object r = input.zstream_reader(host);
    // 3000 bytes do not fill the 4096-byte buffer, so the same call goes on to the trailer and
    // finds the error. The bytes are still delivered; the failure shows in LastError now and in
    // the answer -1 of the next call.
    EXPECT_EQ(r.call<int32_t>(kReadBlock), 3000);
    EXPECT_EQ(r.call<int32_t>(kLastError), -3);
    EXPECT_EQ(r.call<int32_t>(kReadBlock), -1);
    String s = r.call<String>(kRead, 10);
    ASSERT_FALSE(s.is_nil());
    EXPECT_EQ(s.view(), "");
    EXPECT_EQ(r.call<int32_t>(kLastError), -3);
    r.call(kSeek, 0, false);
    // The refused seek reports its own -1, and after Close the data error shows again. On the
    // closed object ReadBlock answers -2 while LastError keeps -3.
    EXPECT_EQ(r.call<int32_t>(kLastError), -1);
    r.call("Close");
    EXPECT_EQ(r.call<int32_t>(kLastError), -3);
    EXPECT_EQ(r.call<int32_t>(kReadBlock), -2);
    EXPECT_EQ(r.call<int32_t>(kLastError), -3);
}

TEST_F(ZStreamReaderTest, AChannelFailureIsReported)
{
    StreamInput input(host, Over::Channel, gzip_member(sample_text(100000), 1));
    // Set before the reader is made, because its constructor already reads.
    input.channel()->failAtCall = 2;
    input.channel()->failForever = true;
    Object r = input.zstream_reader(host);
    int32_t n;
    // 0 and negative answers both end the loop, so LastError is what tells a failure from the end.
    while ((n = r.call<int32_t>(kReadBlock)) > 0) {
    }
    EXPECT_EQ(r.call<int32_t>(kLastError), -1);
}

TEST_F(ZStreamReaderTest, SeekRewindsAndSkipsOverAFile)
{
    const std::string data = sample_text(50000);
    StreamInput input(host, Over::File, gzip_member(data));
    Object r = input.zstream_reader(host);
    EXPECT_EQ(r.call<String>(kRead, 100).str(), data.substr(0, 100));
    r.call(kSeek, 0, false);
    EXPECT_EQ(r.get<int32_t>("Position"), 0);
    EXPECT_EQ(r.call<String>(kRead, 10).str(), data.substr(0, 10));
    // True seeks from the current position: 10 bytes were read after the rewind, so 20000 more
    // leads to 20010. The seek to 60000 below lies past the 50000 bytes and reports -1.
    r.call(kSeek, 20000, true);
    EXPECT_EQ(r.call<int32_t>(kLastError), 0);
    EXPECT_EQ(r.get<int32_t>("Position"), 20010);
    EXPECT_EQ(r.call<String>(kRead, 10).str(), data.substr(20010, 10));
    r.call(kSeek, 60000, false);
    EXPECT_EQ(r.call<int32_t>(kLastError), -1);
}

TEST_F(ZStreamReaderTest, BindHoldsOneWriterAtATime)
{
    StreamInput input(host, Over::Channel, gzip_member("x"));
    Object r = input.zstream_reader(host);
    Object w1 = host.create("ZStreamWriter", kWriterToBinaryStream, host.make<BinaryStream>(), false);
    Object w2 = host.create("ZStreamWriter", kWriterToBinaryStream, host.make<BinaryStream>(), false);
    r.call(kBind, w1);
    // One reference is the variable w1, the other the binding. Binding w2 has to give the
    // binding's reference back, or w1 would stay at 2.
    EXPECT_EQ(host.references(w1.get()), 2);
    r.call(kBind, w2);
    EXPECT_EQ(host.references(w1.get()), 1);
    EXPECT_EQ(host.references(w2.get()), 2);
    r.call(kBind, kNilObject);
    EXPECT_EQ(host.references(w2.get()), 1);
    // Unbound: a block is read and goes nowhere.
    r.call("ProcessBoundBlock()");
    EXPECT_EQ(buffer_bytes(r, 1), "x");
    EXPECT_EQ(w2.get<int32_t>("UncompressedSize"), 0);
    r.call(kBind, w2);
    r.call("Close"); // a bound writer stays bound through Close, until destruction
    EXPECT_EQ(host.references(w2.get()), 2);
}

TEST_F(ZStreamReaderTest, AWriterWithoutWriteBlockIsBoundToNothing)
{
    StreamInput input(host, Over::Channel, gzip_member("abc"));
    Object r = input.zstream_reader(host);
    // The object claims IBlockWriter without offering a WriteBlock routine. The block is still
    // read, so Position moves to 3, but no bytes reach the object.
    Object plain = host.make<ScriptedWriter>(std::vector<std::string>{"IBlockWriter"});
    r.call(kBind, plain);
    r.call("ProcessBoundBlock()");
    EXPECT_EQ(r.get<int32_t>("Position"), 3);
    EXPECT_TRUE(plain.as<ScriptedWriter>()->data.empty());
}

// A reader and a writer over one MemoryBlock, bound together, pump a large stream
// from one compressed form into another, one buffer at a time.
TEST_F(ZStreamReaderTest, BoundReaderAndWriterRecompressALargeStream)
{
    // 50 MiB in buffers of 65536 bytes makes 800 full blocks.
    const std::string data = sample_text(50u << 20);
    StreamInput source(host, Over::Channel, gzip_member(data, 1));
    Object sink = host.make<ScriptedWriter>();
    Object shared = host.memory_block(65536);
    Object r = source.zstream_reader(host, shared);
    Object w = host.create("ZStreamWriter", kWriterToChannelWithBuffer, sink, shared);
    r.call(kBind, w);
    size_t rounds = 0;
    // The second condition ends the loop if EOF never comes; its bound is far above the 800 blocks
    // needed.
    while (!r.call<bool>(kEOF) && rounds++ < data.size())
        r.call("ProcessBoundBlock()");
    r.call("ProcessBoundBlock()"); // at the end: 0 reaches the writer, which does nothing
    EXPECT_EQ(r.call<int32_t>(kLastError), 0);
    EXPECT_EQ(w.call<int32_t>(kLastError), 0);
    w.call("Close");
    // The properties are read as signed 32-bit values, so they are cast to unsigned; a CRC with
    // its top bit set would otherwise come out negative.
    EXPECT_EQ(static_cast<uint32_t>(w.get<int32_t>("UncompressedSize")), data.size());
    EXPECT_EQ(static_cast<uint32_t>(w.get<int32_t>("CRC")), crc_of(data));
    std::string back;
    ASSERT_TRUE(gunzip_members(sink.as<ScriptedWriter>()->data, &back));
    EXPECT_TRUE(back == data);
}
