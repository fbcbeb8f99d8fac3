// Where a member ends: bytes after it that are not gzip come in a call of their
// own, the trailer's length is checked; and the reading answers that do not depend
// on data: ReadBlock with no room, EOF without a stream, a seek that does not move.
#include "zstream_support.h"

using namespace plughost;

namespace {

const Over kOvers[] = {Over::File, Over::Channel};
const char *over_label(Over over) { return over == Over::File ? "file" : "reader object"; }

const std::string kMember = sample_text(5000);
const std::string kText = "plain text after the member\n" + sample_text(3000);

// The ways a reader reads a piece: what it delivered and the PassThrough after it.
struct Piece {
    std::string bytes;
    bool passThrough;
};

enum class Way { Read, ReadBlock, ProcessBoundBlock };
const Way kWays[] = {Way::Read, Way::ReadBlock, Way::ProcessBoundBlock};
const char *way_label(Way way)
{
    return way == Way::Read ? "Read" : way == Way::ReadBlock ? "ReadBlock" : "ProcessBoundBlock";
}

// With ProcessBoundBlock, a writer sharing the buffer takes each block; its
// UncompressedSize says how much came.
Piece read_piece(const Object &r, Way way, const Object &bound)
{
    Piece p;
    if (way == Way::Read) {
        p.bytes = r.call<String>(kRead, 65536).str();
    } else if (way == Way::ReadBlock) {
        p.bytes = buffer_bytes(r, r.call<int32_t>(kReadBlock));
    } else {
        const int32_t before = bound.get<int32_t>("UncompressedSize");
        r.call("ProcessBoundBlock()");
        p.bytes = buffer_bytes(r, bound.get<int32_t>("UncompressedSize") - before);
    }
    p.passThrough = r.get<bool>("PassThrough");
    return p;
}

using MemberEnd = ZStreamTest;

} // namespace

// The call that ends the member stops there, with PassThrough already true; the
// next one delivers what follows, zero padding as well as text.
TEST_F(MemberEnd, BytesAfterAMemberComeInACallOfTheirOwn)
{
    for (const std::string &after : {kText, std::string(300, '\0')})
        for (Over over : kOvers)
            for (Way way : kWays) {
                SCOPED_TRACE(std::string(over_label(over)) + ", " + way_label(way) +
                             (after == kText ? ", text" : ", zeros"));
                StreamInput input(host, over, gzip_member(kMember) + after);
                Object block = host.memory_block(65536);
                Object r = input.zstream_reader(host, block);
                Object sink = host.make<ScriptedWriter>();
                Object bound = host.create("ZStreamWriter", kWriterToChannelWithBuffer, sink, block);
                r.call(kBind, bound);
                const Piece first = read_piece(r, way, bound);
                EXPECT_TRUE(first.bytes == kMember);
                EXPECT_TRUE(first.passThrough);
                const Piece second = read_piece(r, way, bound);
                EXPECT_TRUE(second.bytes == after);
                EXPECT_EQ(r.call<int32_t>(kLastError), 0);
                r.call(kBind, kNilObject);
            }
}

// A forward seek reads across the end of the member to its target.
TEST_F(MemberEnd, AForwardSeekReadsAcrossTheEnd)
{
    for (Over over : kOvers) {
        SCOPED_TRACE(over_label(over));
        StreamInput input(host, over, gzip_member(kMember) + kText);
        Object r = input.zstream(host);
        r.call(kSeek, static_cast<int32_t>(kMember.size()) + 10, false);
        EXPECT_EQ(r.call<int32_t>(kLastError), 0);
        EXPECT_TRUE(r.get<bool>("PassThrough"));
        EXPECT_EQ(r.call<String>(kRead, 20).str(), kText.substr(10, 20));
    }
}

// A trailer whose length differs from the member's data (modulo 2^32) is
// corrupt, as a CRC-32 that differs is, in the first member or a later one.
TEST_F(MemberEnd, AWrongLengthInTheTrailerIsCorrupt)
{
    GzipMember wrong{kMember};
    wrong.sizeXor = 0x00010000;
    for (const std::string &input : {wrong.bytes(), gzip_member(kText) + wrong.bytes()})
        for (Over over : kOvers) {
            SCOPED_TRACE(over_label(over));
            StreamInput source(host, over, input);
            Object r = source.zstream_reader(host);
            read_to_eof(r);
            EXPECT_EQ(r.call<int32_t>(kLastError), -3);
            EXPECT_EQ(r.get<int32_t>("Position"), -1);
        }
}

// ReadBlock into a MemoryBlock with no room reads nothing and says so (-2), open
// or failed; ProcessBoundBlock hands the -2 on. Without a stream LastError stays.
TEST_F(MemberEnd, ReadBlockWithNoRoomIsRefused)
{
    for (Over over : kOvers) {
        SCOPED_TRACE(over_label(over));
        for (const std::string &data : {gzip_member(kMember), std::string("\x1f\x8b\x08\x00", 4)}) {
            StreamInput input(host, over, data);
            Object r = input.zstream_reader(host, host.memory_block(0));
            const int32_t opened = r.call<int32_t>(kLastError); // 0, or -3 for the header cut short
            EXPECT_EQ(r.call<int32_t>(kReadBlock), -2);
            EXPECT_EQ(r.call<int32_t>(kLastError), -2);
            EXPECT_EQ(r.get<int32_t>("Position"), opened == 0 ? 0 : -1);
            Object sink = host.make<ScriptedWriter>();
            Object bound = host.create("ZStreamWriter", kWriterToChannelWithBuffer, sink, host.memory_block(0));
            r.call(kBind, bound);
            r.call("ProcessBoundBlock()");
            EXPECT_EQ(r.call<int32_t>(kLastError), -2);
            r.call(kBind, kNilObject);
            r.set("Buffer", kNilObject);
            if (opened == 0) {
                EXPECT_GT(r.call<int32_t>(kReadBlock), 0) << "the stream goes on with room";
            }
            r.call("Close");
            const int32_t closed = r.call<int32_t>(kLastError);
            r.set("Buffer", host.memory_block(0));
            EXPECT_EQ(r.call<int32_t>(kReadBlock), -2);
            EXPECT_EQ(r.call<int32_t>(kLastError), closed);
        }
    }
}

// An object with no stream (a failed open, or closed) answers EOF true; a ZStream
// open for writing, which has one, answers false.
TEST_F(MemberEnd, EofIsTrueWithoutAStream)
{
    TempPath missing(".gz");
    for (bool zstream : {false, true}) {
        SCOPED_TRACE(zstream ? "ZStream" : "ZStreamReader");
        Object item = host.folder_item(missing.str() + "/none");
        Object failed = zstream ? host.create("ZStream", kOverFile, item, false)
                                : host.create("ZStreamReader", kReaderFromFile, item);
        EXPECT_EQ(failed.call<int32_t>(kLastError), 1);
        EXPECT_TRUE(failed.call<bool>(kEOF));
        StreamInput input(host, Over::Channel, gzip_member(kMember));
        Object closed = zstream ? input.zstream(host) : input.zstream_reader(host);
        EXPECT_FALSE(closed.call<bool>(kEOF));
        closed.call("Close");
        EXPECT_TRUE(closed.call<bool>(kEOF));
    }
    WritingObject writing(host, Sink::ZStreamOverWriter);
    EXPECT_FALSE(writing.object().call<bool>(kEOF));
    writing.object().call("Close");
    EXPECT_TRUE(writing.object().call<bool>(kEOF));
}

// A seek that succeeds without moving leaves EOF as it was, gzip or passed
// through, before the end and at it.
TEST_F(MemberEnd, ASeekThatDoesNotMoveLeavesEof)
{
    for (const std::string &data : {gzip_member(kMember), kText})
        for (Over over : kOvers) {
            SCOPED_TRACE(std::string(over_label(over)) + (data == kText ? ", passed through" : ", gzip"));
            StreamInput input(host, over, data);
            Object r = input.zstream(host);
            r.call<String>(kRead, 100);
            EXPECT_FALSE(r.call<bool>(kEOF));
            r.call(kSeek, 100, false);
            EXPECT_EQ(r.call<int32_t>(kLastError), 0);
            EXPECT_FALSE(r.call<bool>(kEOF));
            const std::string rest = read_to_eof(r);
            ASSERT_TRUE(r.call<bool>(kEOF));
            const int32_t end = r.get<int32_t>("Position");
            for (bool relative : {false, true}) {
                r.call(kSeek, relative ? 0 : end, relative);
                EXPECT_EQ(r.call<int32_t>(kLastError), 0);
                EXPECT_TRUE(r.call<bool>(kEOF)) << "a seek to the end where it is";
            }
            EXPECT_EQ(r.call<String>(kRead, 10).str(), "");
        }
}
