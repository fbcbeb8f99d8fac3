// Positions of reading streams: tell, forward and backward seeks, rewinding, over
// files and over reader objects, for gzip, pass-through and mixed input.
#include <vector>

#include "channels.h"
#include "engine_internal.h"
#include "engine_support.h"

using plughost::Object;
using plughost::ScriptedReader;

namespace {

// Checks where a reading stream stands after a seek by comparing the next bytes read with the
// matching slice of known data. Tests open a stream over content or over a scripted reader, move
// it with cs_seek, then use cs_tell and a short read to confirm that the reported position and the
// actual data agree. Gzip streams over files go back by inflating again from the start, while
// streams over readers refuse to go back. Refused seeks are followed by further reads, because
// they must leave the position and the pending data alone.
const std::string kData = sample_text(50000) + sample_random(50000);
const std::string kText = "not gzip: " + sample_text(30000);

std::string member(const std::string &data)
{
    // Only the data is set; with the other fields at their defaults the member is one the engine
    // reads to a clean Z_STREAM_END.
    GzipMember m;
    m.data = data;
    return m.bytes();
}

std::string read_exactly(CompressedStream *stream, size_t count)
{
    std::string got(count, '\0');
    const int32_t n = cs_read(stream, got.data(), static_cast<uint32_t>(count));
    // Trims the buffer to what this single cs_read gave. A negative result becomes an empty
    // string, so callers see an error and the end of the data alike.
    got.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return got;
}

// Reads `count` bytes in as many calls as it takes.
std::string read_fully(CompressedStream *stream, size_t count)
{
    std::string got;
    while (got.size() < count) {
        const std::string piece = read_exactly(stream, count - got.size());
        // Without this stop, a request beyond the end would loop forever. The caller gets what
        // there was, such as 10 bytes for a request of 100 made 10 bytes before the end.
        if (piece.empty())
            break;
        got += piece;
    }
    return got;
}

using SeekTest = EngineTest;

} // namespace

TEST_F(SeekTest, ForwardAndBackwardSeeksLandOnTheRightBytes)
{
    Stream stream = open_content(member(kData));
    EXPECT_EQ(read_fully(stream.get(), 5000), kData.substr(0, 5000));
    EXPECT_EQ(cs_tell(stream.get()), 5000);

    // The 5000 bytes already read plus the 40000 skipped give 45000, and the read below moves on
    // to 45100.
    EXPECT_EQ(cs_seek(stream.get(), 40000, SEEK_CUR), 45000) << "a skip of several pieces";
    EXPECT_EQ(read_fully(stream.get(), 100), kData.substr(45000, 100));

    // Position 1234 lies behind 45100, so this takes a fresh start of the member and a skip up to
    // the target.
    EXPECT_EQ(cs_seek(stream.get(), 1234, SEEK_SET), 1234);
    EXPECT_EQ(cs_tell(stream.get()), 1234);
    EXPECT_EQ(read_fully(stream.get(), 100), kData.substr(1234, 100));

    EXPECT_EQ(cs_seek(stream.get(), 0, SEEK_SET), 0);
    EXPECT_EQ(cs_tell(stream.get()), 0);
    // A full read after the rewind shows that the inflater and the running CRC-32 started afresh:
    // leftovers from the first pass would end in wrong data or a data error, not Z_STREAM_END.
    EXPECT_TRUE(read_all(stream.get(), 7000).data == kData);
    EXPECT_EQ(stream->status, Z_STREAM_END);

    EXPECT_EQ(cs_seek(stream.get(), -10, SEEK_CUR), static_cast<int32_t>(kData.size() - 10)) << "back from the end";
    EXPECT_EQ(read_fully(stream.get(), 100), kData.substr(kData.size() - 10));
}

TEST_F(SeekTest, ImpossibleSeeksAnswerMinusOne)
{
    Stream stream = open_content(member(kData));
    // From position 300, a step of -301 is the smallest one that lands before the start, at -1.
    read_fully(stream.get(), 300);
    EXPECT_EQ(cs_seek(stream.get(), 0, SEEK_END), -1);
    EXPECT_EQ(cs_seek(stream.get(), -301, SEEK_CUR), -1);
    EXPECT_EQ(cs_seek(stream.get(), -1, SEEK_SET), -1);
    EXPECT_EQ(cs_tell(stream.get()), 300) << "a refused seek leaves the position";
    EXPECT_EQ(read_fully(stream.get(), 10), kData.substr(300, 10));
    // This comes last because the length of the data is learned by inflating it, so unlike the
    // refusals above this one uses up input first.
    EXPECT_EQ(cs_seek(stream.get(), static_cast<int32_t>(kData.size()) + 1, SEEK_SET), -1) << "past the end";
}

TEST_F(SeekTest, AStreamWithADataErrorDoesNotMove)
{
    GzipMember corrupt;
    corrupt.data = kData;
    // Spoils the checksum in the trailer, not the data, so every byte still comes out right and
    // the error shows only after the last one.
    corrupt.crcXor = 1;
    Stream stream = open_content(corrupt.bytes());
    EXPECT_TRUE(read_all(stream.get(), 9000).data == kData);
    EXPECT_EQ(stream->status, Z_DATA_ERROR);
    EXPECT_EQ(cs_seek(stream.get(), 0, SEEK_SET), -1);
    EXPECT_EQ(cs_tell(stream.get()), -1);
    // Even a request for zero bytes reports the failure instead of answering 0.
    EXPECT_EQ(cs_read(stream.get(), nullptr, 0), -1);
}

TEST_F(SeekTest, BackwardSeekIntoALaterMemberRereadsFromTheFirst)
{
    const std::string second = sample_text(8000);
    Stream stream = open_content(member(kData) + member(second));
    EXPECT_EQ(read_all(stream.get(), 4096).data.size(), kData.size() + second.size());
    // Positions run on across members: byte 100 of the second one is at kData.size() + 100, not at
    // 100.
    const int32_t target = static_cast<int32_t>(kData.size()) + 100;
    EXPECT_EQ(cs_seek(stream.get(), target, SEEK_SET), target);
    EXPECT_EQ(read_fully(stream.get(), 50), second.substr(100, 50));
}

TEST_F(SeekTest, PassThroughSeeksMoveTheFile)
{
    Stream stream = open_content(kText);
    EXPECT_EQ(read_fully(stream.get(), 1000), kText.substr(0, 1000));
    EXPECT_EQ(cs_seek(stream.get(), 5, SEEK_SET), 5);
    EXPECT_EQ(read_fully(stream.get(), 20), kText.substr(5, 20));
    // 5 plus the 20 bytes read is 25, and the relative seek of 1000 then gives 1025.
    EXPECT_EQ(cs_tell(stream.get()), 25);
    EXPECT_EQ(cs_seek(stream.get(), 1000, SEEK_CUR), 1025);
    EXPECT_EQ(read_fully(stream.get(), 20), kText.substr(1025, 20));
}

// Once a member has been read, positions are uncompressed ones even where the bytes
// after it are passed through: seeking there re-reads, and a rewind inflates again.
TEST_F(SeekTest, TextAfterAMemberKeepsUncompressedPositions)
{
    Stream stream = open_content(member(kData) + kText);
    EXPECT_TRUE(read_all(stream.get(), 4096).data == kData + kText);
    // The text starts at position kData.size(), whatever the compressed size of the member before
    // it.
    const int32_t intoText = static_cast<int32_t>(kData.size()) + 700;
    EXPECT_EQ(cs_seek(stream.get(), intoText, SEEK_SET), intoText);
    EXPECT_EQ(read_fully(stream.get(), 30), kText.substr(700, 30));
    EXPECT_EQ(cs_seek(stream.get(), 3, SEEK_SET), 3);
    // Were the flag still set after going back, the member's compressed bytes would be handed out
    // as data.
    EXPECT_EQ(stream->passThrough, 0);
    EXPECT_EQ(read_fully(stream.get(), 30), kData.substr(3, 30));
}

TEST_F(SeekTest, ForwardSeeksUseOneScratchBlock)
{
    Stream stream = open_content(member(kData));
    EXPECT_EQ(stream->outputBuffer, nullptr);
    EXPECT_EQ(cs_seek(stream.get(), 0, SEEK_CUR), 0);
    EXPECT_EQ(stream->outputBuffer, nullptr) << "nothing to skip";
    EXPECT_EQ(cs_seek(stream.get(), 20000, SEEK_SET), 20000);
    unsigned char *scratch = stream->outputBuffer;
    EXPECT_NE(scratch, nullptr);
    // Going back to 100 also skips data after its restart, so this seek and the next one both have
    // to reuse the block made for 20000.
    EXPECT_EQ(cs_seek(stream.get(), 100, SEEK_SET), 100);
    EXPECT_EQ(cs_seek(stream.get(), 90000, SEEK_SET), 90000);
    EXPECT_EQ(stream->outputBuffer, scratch);
}

TEST_F(SeekTest, ASeekInATruncatedStreamFailsAtTheEndOfTheData)
{
    const std::string one = member(kData);
    // The cut removes the end of the data and the trailer but leaves enough to inflate the first
    // 20 bytes, which the last check reads.
    Stream stream = open_content(one.substr(0, one.size() / 2));
    // This target is valid in the whole member, so only the missing input can make the seek fail.
    EXPECT_EQ(cs_seek(stream.get(), static_cast<int32_t>(kData.size()) - 1, SEEK_SET), -1);
    EXPECT_EQ(stream->status, Z_BUF_ERROR);
    EXPECT_EQ(cs_seek(stream.get(), 10, SEEK_SET), 10) << "a truncated stream can still go back";
    EXPECT_EQ(read_fully(stream.get(), 10), kData.substr(10, 10));
}

// ---- Over reader objects, which cannot move --------------------------------------

TEST_F(SeekTest, OverAReaderForwardSeeksAndTellWork)
{
    Object reader = host.make<ScriptedReader>(member(kData));
    Stream stream = open_reader(reader);
    EXPECT_EQ(cs_seek(stream.get(), 30000, SEEK_SET), 30000);
    EXPECT_EQ(cs_tell(stream.get()), 30000);
    EXPECT_EQ(read_fully(stream.get(), 100), kData.substr(30000, 100));
}

// Going back would need the reader to move: refused before anything changes, and
// reading goes on exactly where it was.
TEST_F(SeekTest, OverAReaderABackwardSeekIsRefusedAndLosesNothing)
{
    // Both inputs hold the same uncompressed data. The first is one member; the second packs 20000
    // bytes and leaves the rest plain, so at 25000 the stream is 5000 bytes into passed-through
    // data.
    for (const std::string &input : {member(kData), member(kData.substr(0, 20000)) + kData.substr(20000)}) {
        Object reader = host.make<ScriptedReader>(input);
        reader.as<ScriptedReader>()->blockSizes = {5000};
        Stream stream = open_reader(reader);
        EXPECT_EQ(read_fully(stream.get(), 25000), kData.substr(0, 25000));
        EXPECT_EQ(cs_seek(stream.get(), 100, SEEK_SET), -1);
        EXPECT_EQ(cs_seek(stream.get(), -1, SEEK_CUR), -1);
        EXPECT_EQ(stream->status, Z_OK) << "nothing was reset";
        EXPECT_EQ(cs_tell(stream.get()), 25000);
        const ReadOutcome rest = read_all(stream.get(), 3000);
        EXPECT_TRUE(rest.data == kData.substr(25000));
    }
}

TEST_F(SeekTest, OverAReaderPassThroughAnswersOnlyItsPosition)
{
    Object reader = host.make<ScriptedReader>(kText);
    Stream stream = open_reader(reader);
    EXPECT_EQ(read_fully(stream.get(), 3), kText.substr(0, 3));
    EXPECT_EQ(cs_tell(stream.get()), 3);
    // A seek to the current position needs no movement and succeeds. Here even a forward seek is
    // refused, unlike over a gzip member, where skipping is done by inflating.
    EXPECT_EQ(cs_seek(stream.get(), 3, SEEK_SET), 3);
    EXPECT_EQ(cs_seek(stream.get(), 0, SEEK_SET), -1);
    EXPECT_EQ(cs_seek(stream.get(), 10, SEEK_CUR), -1);
    EXPECT_TRUE(read_all(stream.get(), 4096).data == kText.substr(3)) << "the look-ahead is kept";
}
