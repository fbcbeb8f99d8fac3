// Reading gzip input: members, optional header fields, pass-through, truncation and
// corruption, over files and over reader objects that answer in pieces.
#include <vector>

#include "channels.h"
#include "engine_internal.h"
#include "host_services.h"
#include "engine_support.h"

using plughost::Object;
using plughost::ScriptedReader;

namespace {

const std::string kFirst = sample_text(30000) + sample_random(30000); // spans several refills
const std::string kSecond = sample_text(5000);
const std::string kText = "plain text, not gzip at all\n" + sample_text(20000);

std::string member(const std::string &data, int flags = 0)
{
    GzipMember m;
    m.data = data;
    m.flags = flags;
    return m.bytes();
}

// Drops bytes from the end, where gzip keeps an 8-byte trailer: four of CRC, then four of length.
// Dropping 8 removes it all, 6 leaves half the CRC, and 2 leaves the CRC whole but half the
// length. `dropped` must not exceed the size, as the subtraction is unsigned.
std::string cut(const std::string &bytes, size_t dropped) { return bytes.substr(0, bytes.size() - dropped); }

// One input with the outcome expected however it is read. The answer that ends the reading is not
// stored, because the test derives it from `status`: -1 for Z_DATA_ERROR, otherwise 0.
struct ReadCase {
    const char *name;
    std::string input;
    std::string delivered; // exactly this, or a proper prefix of it with `prefix`
    int32_t status;
    bool eof;
    bool prefix = false;
};

// Builds the damaged members by changing one thing each in a valid member, so a case can fail for
// that one reason.
std::vector<ReadCase> read_cases()
{
    GzipMember wrongCrc{kFirst};
    wrongCrc.crcXor = 1;
    GzipMember wrongCrcSecond{kSecond};
    // Flips the topmost bit of the CRC where the first member's case flips the lowest, so a
    // comparison of just part of the 32 bits would be caught.
    wrongCrcSecond.crcXor = 0x80000000u;
    GzipMember wrongSize{kFirst};
    wrongSize.sizeXor = 77;
    GzipMember wrongSizeSecond{kSecond};
    wrongSizeSecond.sizeXor = 0x80000000u; // the length modulo 2^32 is checked in full
    GzipMember badMethod{kFirst};
    // gzip defines method 8, deflate, and reserves 7, so the header is refused before any data is
    // delivered.
    badMethod.method = 7;
    GzipMember reservedFlag{kFirst};
    // Bits 5 to 7 of the gzip flags are reserved and must be zero; 0x20 is bit 5.
    reservedFlag.flags = 0x20;
    GzipMember named{kFirst};
    // With flag 0x08 the name follows the 10 fixed header bytes, so the 14 bytes that CutInName
    // keeps reach four bytes into the part after them.
    named.flags = 0x08;
    const std::string one = member(kFirst);
    // This holds the header's bytes themselves. CorruptDeflateData follows them with 0xff bytes,
    // whose low three bits announce a final block of type 3, a type deflate does not define, so
    // inflate fails before giving any output.
    const std::string headerLength = GzipMember{}.header();

    // Z_STREAM_END marks input that ended as gzip or was empty, Z_OK input that ended in
    // pass-through, Z_BUF_ERROR a cut inside deflate data, and Z_DATA_ERROR damage or a cut in a
    // header or trailer. A wrong CRC or length still delivers its member in full, since the
    // trailer comes after the data, but nothing of a later member. A 0x1f at the very end is an
    // error, because it could begin gzip's 1f 8b; followed by another byte it is plain text.
    return {
        {"Empty", "", "", Z_STREAM_END, true},
        {"Text", kText, kText, Z_OK, true},
        {"OneMember", one, kFirst, Z_STREAM_END, true},
        {"EveryOptionalField", member(kFirst, kAllOptionalFields), kFirst, Z_STREAM_END, true},
        {"TwoMembers", one + member(kSecond), kFirst + kSecond, Z_STREAM_END, true},
        {"MemberThenText", one + kText, kFirst + kText, Z_OK, true},
        {"MemberThenMagicByteAndText",
         one + "\x1f"
               "abc",
         kFirst + "\x1f"
                  "abc",
         Z_OK, true},
        {"MemberThenLoneMagicByte", one + "\x1f", kFirst, Z_DATA_ERROR, true},
        {"BareDeflateIsPassedThrough", raw_deflate(kFirst), raw_deflate(kFirst), Z_OK, true},
        {"LoneMagicByte", "\x1f", "", Z_DATA_ERROR, true},
        {"MagicByteThenText",
         "\x1f"
         "AB",
         "\x1f"
         "AB",
         Z_OK, true},
        {"CutInDeflateData", one.substr(0, one.size() / 2), kFirst, Z_BUF_ERROR, true, true},
        {"CutAfterDeflateData", cut(one, 8), kFirst, Z_DATA_ERROR, true},
        {"CutInCrc", cut(one, 6), kFirst, Z_DATA_ERROR, true},
        {"CutInSize", cut(one, 2), kFirst, Z_DATA_ERROR, true},
        {"CutInHeader", one.substr(0, 5), "", Z_DATA_ERROR, true},
        {"CutInName", named.bytes().substr(0, 14), "", Z_DATA_ERROR, true},
        {"WrongCrcInFirstMember", wrongCrc.bytes() + member(kSecond), kFirst, Z_DATA_ERROR, true},
        {"WrongCrcInSecondMember", one + wrongCrcSecond.bytes(), kFirst + kSecond, Z_DATA_ERROR, true},
        {"WrongSize", wrongSize.bytes(), kFirst, Z_DATA_ERROR, true},
        {"WrongSizeInSecondMember", one + wrongSizeSecond.bytes(), kFirst + kSecond, Z_DATA_ERROR, true},
        {"BadMethod", badMethod.bytes(), "", Z_DATA_ERROR, true},
        {"ReservedFlag", reservedFlag.bytes(), "", Z_DATA_ERROR, true},
        {"BadSecondHeader", one + badMethod.bytes(), kFirst, Z_DATA_ERROR, true},
        {"CorruptDeflateData", headerLength + std::string(40, '\xff'), "", Z_DATA_ERROR, true},
    };
}

// Built on first use and kept unchanged for the whole run, so references to a case and its name
// stay valid.
const std::vector<ReadCase> &cases()
{
    static const std::vector<ReadCase> all = read_cases();
    return all;
}

void expect_same(const ReadOutcome &got, const ReadOutcome &reference, const char *how)
{
    SCOPED_TRACE(how);
    EXPECT_EQ(got.data.size(), reference.data.size());
    // Compared as a bool, so a mismatch does not print tens of thousands of bytes; the size check
    // before it gives the useful numbers.
    EXPECT_TRUE(got.data == reference.data);
    EXPECT_EQ(got.last, reference.last);
    EXPECT_EQ(got.status, reference.status);
    EXPECT_EQ(got.eof, reference.eof);
}

// The parameter is an index into cases(), not the case itself.
class ReadCases : public EngineTest, public ::testing::WithParamInterface<size_t> {};

} // namespace

// A file read in large pieces is the reference; reading in single bytes, and from
// reader objects that answer whole, or one byte per Read, gives the same.
TEST_P(ReadCases, DeliverWhatTheInputHoldsThenStopWithItsStatus)
{
    const ReadCase &c = cases()[GetParam()];
    Stream stream = open_content(c.input);
    ASSERT_NE(stream, nullptr);
    const ReadOutcome reference = read_all(stream.get(), 4096);
    // How much inflate delivers before a cut is not fixed, so the result has to be strictly
    // shorter than the full data and agree with its beginning.
    if (c.prefix) {
        EXPECT_LT(reference.data.size(), c.delivered.size());
        EXPECT_TRUE(c.delivered.compare(0, reference.data.size(), reference.data) == 0);
    } else {
        EXPECT_EQ(reference.data.size(), c.delivered.size());
        EXPECT_TRUE(reference.data == c.delivered);
    }
    EXPECT_EQ(reference.status, c.status);
    // Input cut inside the deflate data ends with 0 like a proper end, so a caller learns of the
    // cut from the status, not from the answer.
    EXPECT_EQ(reference.last, c.status == Z_DATA_ERROR ? -1 : 0);
    EXPECT_EQ(reference.eof, c.eof);
    EXPECT_EQ(cs_read(stream.get(), nullptr, 0), reference.last) << "the stop is lasting";

    // open_content wrote the case to its default name, "input", so this opens the same bytes again
    // as a new stream.
    Stream bytewise = open_file(path("input"));
    expect_same(read_all(bytewise.get(), 1), reference, "file, one byte per read");

    // 0 leaves blockSizes unset, so the reader gives all it is asked for. Blocks of 1 and 7 split
    // the 10-byte header, and can split the trailer, between two Reads, which the engine has to
    // piece together.
    for (int32_t block : {0, 1, 7}) {
        Object reader = host.make<ScriptedReader>(c.input);
        if (block != 0)
            reader.as<ScriptedReader>()->blockSizes = {block};
        Stream fromObject = open_reader(reader);
        ASSERT_NE(fromObject, nullptr);
        expect_same(read_all(fromObject.get(), 4096), reference,
                    block == 0   ? "reader answering all"
                    : block == 1 ? "reader answering one byte"
                                 : "reader answering 7");
    }
}

INSTANTIATE_TEST_SUITE_P(Inputs, ReadCases, ::testing::Range<size_t>(0, cases().size()),
                         [](const ::testing::TestParamInfo<size_t> &info) {
                             // GoogleTest requires these names to be unique and made of letters
                             // and digits, so a new case needs such a name.
                             return std::string(cases()[info.param].name);
                         });

using ReadingTest = EngineTest;

TEST_F(ReadingTest, OpenReadsTheFirstBlockAndConsumesTheHeader)
{
    const std::string input = member(kFirst, kAllOptionalFields);
    Object reader = host.make<ScriptedReader>(input);
    Stream stream = open_reader(reader);
    ASSERT_NE(stream, nullptr);
    auto *script = reader.as<ScriptedReader>();
    // The exact list shows that opening makes one Read and then asks for the error, and that
    // nothing more is fetched until the test reads.
    EXPECT_EQ(script->calls, (std::vector<std::string>{"Read", "LastError"}));
    EXPECT_EQ(script->readCounts, (std::vector<int32_t>{16384}));
    GzipMember plain;
    plain.flags = kAllOptionalFields;
    // startOffset counts the optional fields too, up to the first byte of deflate data. The header
    // does not depend on the data, so a member with the same flags and no data gives the same
    // length.
    EXPECT_EQ(stream->startOffset, static_cast<int32_t>(plain.header().size()));
    EXPECT_EQ(stream->passThrough, 0);
}

TEST_F(ReadingTest, StartOffsetIsTheHeaderLengthOrZeroForText)
{
    EXPECT_EQ(open_content(member(kSecond), "bare.gz")->startOffset, 10);
    Stream plain = open_content(kText, "text");
    EXPECT_EQ(plain->startOffset, 0);
    EXPECT_NE(plain->passThrough, 0);

    Object reader = host.make<ScriptedReader>(member(kSecond, kAllOptionalFields));
    // With three bytes per Read the header arrives over several refills, so the offset must be
    // counted across them and not within one buffer.
    reader.as<ScriptedReader>()->blockSizes = {3};
    GzipMember fields;
    fields.flags = kAllOptionalFields;
    EXPECT_EQ(open_reader(reader)->startOffset, static_cast<int32_t>(fields.header().size()));
}

TEST_F(ReadingTest, EmptyInputHasEndedAtOpen)
{
    Stream stream = open_content("", "empty");
    EXPECT_EQ(stream->status, Z_STREAM_END);
    EXPECT_EQ(stream->passThrough, 0);
    EXPECT_NE(cs_eof(stream.get()), 0);
}

// The buffer is exactly as long as the data, so the read is satisfied before the trailer has been
// needed. The end and Z_STREAM_END must show all the same, which means the trailer is checked in
// that same read.
TEST_F(ReadingTest, EndOfGzipInputShowsWithoutAnEmptyRead)
{
    Stream stream = open_content(member(kSecond), "one.gz");
    std::string all(kSecond.size(), '\0');
    EXPECT_EQ(cs_read(stream.get(), all.data(), static_cast<uint32_t>(all.size())), static_cast<int32_t>(all.size()));
    EXPECT_EQ(all, kSecond);
    EXPECT_NE(cs_eof(stream.get()), 0);
    EXPECT_EQ(stream->status, Z_STREAM_END);
}

TEST_F(ReadingTest, ReadOfZeroBytesChangesNothing)
{
    Stream stream = open_content(kText, "text");
    // A null buffer is accepted with a count of 0. On a stream that has not stopped the answer is
    // 0, while after an error the same call answers -1.
    EXPECT_EQ(cs_read(stream.get(), nullptr, 0), 0);
    EXPECT_EQ(cs_eof(stream.get()), 0);
    EXPECT_EQ(cs_tell(stream.get()), 0);
    EXPECT_TRUE(read_all(stream.get(), 1000).data == kText);
}

// Bytes after a member that are not gzip (zeros included) start in a read of
// their own, over a file and over a reader object alike: the read that ends the
// member stops there, and the bytes after it turn PassThrough on.
TEST_F(ReadingTest, AReadStopsAtTheEndOfAMemberThatOtherBytesFollow)
{
    for (const std::string &after : {kText, std::string(1000, '\0')}) {
        for (bool overFile : {true, false}) {
            SCOPED_TRACE(std::string(overFile ? "file, " : "reader, ") + (after == kText ? "text" : "zeros"));
            const std::string input = member(kSecond) + after;
            Object reader = host.make<ScriptedReader>(input);
            Stream stream = overFile ? open_content(input, "mixed") : open_reader(reader);
            // Room for 100 bytes more than the member holds, so the short answer comes from the
            // boundary and not from a full buffer.
            std::string got(kSecond.size() + 100, '\0');
            ASSERT_EQ(cs_read(stream.get(), got.data(), static_cast<uint32_t>(got.size())),
                      static_cast<int32_t>(kSecond.size()));
            EXPECT_TRUE(got.substr(0, kSecond.size()) == kSecond);
            EXPECT_NE(stream->passThrough, 0) << "the header check that found no gzip ran in that read";
            EXPECT_EQ(cs_read(stream.get(), got.data(), 100), 100);
            EXPECT_TRUE(got.substr(0, 100) == after.substr(0, 100));
            // The position counts delivered bytes across both parts and does not restart where
            // pass-through begins.
            EXPECT_EQ(cs_tell(stream.get()), static_cast<int32_t>(kSecond.size()) + 100);
        }
    }
}

// A read that meets the end of the member before it has delivered anything goes on
// to deliver the bytes after it; a forward seek's skip reads across the boundary.
TEST_F(ReadingTest, AReadThatHasDeliveredNothingGoesOnPastTheMember)
{
    // An empty member has a header and a trailer but no output, so the first read reaches its end
    // with nothing delivered. Stopping there would answer 0, which callers take for the end of the
    // input.
    Stream stream = open_content(member("") + kText, "empty member");
    std::string got(100, '\0');
    ASSERT_EQ(cs_read(stream.get(), got.data(), 100), 100);
    EXPECT_TRUE(got == kText.substr(0, 100));
    EXPECT_NE(stream->passThrough, 0);

    const std::string input = member(kSecond) + kText;
    Stream skipping = open_content(input, "skipped");
    // The target is a position in the delivered data, 50 bytes past the member's end. The skip has
    // to cross the boundary, and the next read then gives bytes 50 to 59 of kText.
    const int32_t target = static_cast<int32_t>(kSecond.size()) + 50;
    ASSERT_EQ(cs_seek(skipping.get(), target, SEEK_SET), target);
    EXPECT_NE(skipping->passThrough, 0);
    ASSERT_EQ(cs_read(skipping.get(), got.data(), 10), 10);
    EXPECT_TRUE(got.substr(0, 10) == kText.substr(50, 10));
}

// Over the whole read the stream keeps the two buffers it made; a reader is never
// asked for more than one buffer's worth.
TEST_F(ReadingTest, AFullReadHoldsNoMoreThanItsTwoBuffers)
{
    // Random bytes hardly compress, so the member stays around 200000 bytes and takes a dozen or
    // more Reads of 16384.
    const std::string input = member(sample_random(200000));
    Object reader = host.make<ScriptedReader>(input);
    Stream stream = open_reader(reader);
    unsigned char *input_buffer = stream->inputBuffer;
    ASSERT_NE(input_buffer, nullptr);
    EXPECT_EQ(stream->outputBuffer, nullptr);
    EXPECT_EQ(read_all(stream.get(), 100000).data.size(), 200000u);
    // The same address before and after shows that refills reuse the buffer made at open.
    EXPECT_EQ(stream->inputBuffer, input_buffer);
    EXPECT_EQ(stream->outputBuffer, nullptr);
    // Each request is for the full 16384 bytes, the last ones included, whatever the reader has
    // left.
    for (int32_t count : reader.as<ScriptedReader>()->readCounts)
        EXPECT_EQ(count, 16384);
}

// The refusals differ by function: cs_read and cs_destroy answer Z_STREAM_ERROR, cs_rewind,
// cs_seek and cs_tell answer -1, and cs_eof answers 0. A loop that waits for cs_eof alone would
// therefore not end on such a stream.
TEST_F(ReadingTest, OperationsOnNullOrWritingStreamsAreRefused)
{
    char byte;
    EXPECT_EQ(cs_read(nullptr, &byte, 1), Z_STREAM_ERROR);
    EXPECT_EQ(cs_eof(nullptr), 0);
    EXPECT_EQ(cs_rewind(nullptr), -1);
    EXPECT_EQ(cs_seek(nullptr, 0, SEEK_SET), -1);
    EXPECT_EQ(cs_tell(nullptr), -1);
    EXPECT_EQ(cs_destroy(nullptr), Z_STREAM_ERROR);

    Stream writing = open_file(path("out.gz"), "wb");
    ASSERT_NE(writing, nullptr);
    EXPECT_EQ(cs_read(writing.get(), &byte, 1), Z_STREAM_ERROR);
    EXPECT_EQ(cs_eof(writing.get()), 0);
    EXPECT_EQ(cs_rewind(writing.get()), -1);
}

// ---- Opening -------------------------------------------------------------------

using OpeningTest = EngineTest;

TEST_F(OpeningTest, RefusesWhatItCannotOpen)
{
    const std::string file = path("x");
    // The file exists, so the refusals of the null mode and of "b" are due to the mode and not to
    // the path.
    write_file(file, "x");
    EXPECT_EQ(cs_open(nullptr, "rb", nullptr, nullptr, nullptr, nullptr, CsFormat::Gzip), nullptr);
    EXPECT_EQ(cs_open(file.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, CsFormat::Gzip), nullptr);
    EXPECT_EQ(open_file(file, "b"), nullptr) << "neither reading nor writing";
    // Without a channel object the path is used, so an empty one fails; open_reader passes an
    // empty path too, but together with an object.
    EXPECT_EQ(open_file("", "rb"), nullptr) << "no such file";
    EXPECT_EQ(open_file(path("missing"), "rb"), nullptr);
}

TEST_F(OpeningTest, ModeLettersThatAreNotCopiedDoNotCountAgainstTheModeRoom)
{
    const std::string file = path("x");
    write_file(file, "x");
    EXPECT_EQ(open_file(file, ("rb" + std::string(78, 'b')).c_str()), nullptr) << "81 characters with the zero";
    // These are 402 letters, far more than the mode refused above, yet the digits and the 'h' take
    // no room and just "rb" counts.
    EXPECT_NE(open_file(file, ("rb" + std::string(200, '9') + std::string(200, 'h')).c_str()), nullptr);
}

TEST_F(OpeningTest, AReaderWithoutReadOrLastErrorGivesNoStream)
{
    // Each round hides one of the two routines. The empty call list shows that both are looked up
    // before the reader is first asked for data.
    for (bool hideRead : {true, false}) {
        Object reader = host.make<ScriptedReader>(member(kSecond));
        auto *script = reader.as<ScriptedReader>();
        script->hideRead = hideRead;
        script->hideLastError = !hideRead;
        EXPECT_EQ(open_reader(reader), nullptr);
        EXPECT_TRUE(script->calls.empty());
    }
    // This object has the routines, but under another interface name than the "IStreamReader" the
    // engine is told to use.
    Object wrongInterface = host.make<ScriptedReader>(member(kSecond), std::vector<std::string>{"IBinaryStreamReader"});
    EXPECT_EQ(open_reader(wrongInterface), nullptr);
}

TEST_F(OpeningTest, TheObjectThatDoesNotFitTheModeIsIgnored)
{
    const std::string file = path("one.gz");
    write_file(file, member(kSecond));
    Object writer = host.make<plughost::ScriptedWriter>();
    PluginRoutine write = GetInterfaceRoutine(writer.get(), "IStreamWriter", "Write");
    // The writer and its routine are passed with a reading mode, so the file is read and the
    // writer must receive nothing.
    Stream stream(cs_open(file.c_str(), "rb", writer.get(), nullptr, nullptr, write, CsFormat::Gzip));
    ASSERT_NE(stream, nullptr);
    EXPECT_TRUE(read_all(stream.get(), 1000).data == kSecond);
    EXPECT_TRUE(writer.as<plughost::ScriptedWriter>()->writes.empty());
}

// ---- Channel failures ------------------------------------------------------------

class ReaderFailureTest : public EngineTest {
protected:
    // Runs one scripted failure and reads the stream dry. Calls are counted from 1, and 0 for
    // failAt or oversizeAt means that it does not happen; `blocks` limits how much the reader
    // gives per Read.
    ReadOutcome read_through(const std::string &input, std::vector<int32_t> blocks, int failAt, int oversizeAt = 0,
                             int32_t code = 5)
    {
        Object reader = host.make<ScriptedReader>(input);
        auto *script = reader.as<ScriptedReader>();
        script->blockSizes = std::move(blocks);
        script->failAtCall = failAt;
        // read_all reads again after an error, so the failure has to last beyond one call.
        script->failForever = true;
        script->failCode = code;
        script->oversizeAtCall = oversizeAt;
        Stream stream = open_reader(reader);
        // A reader that fails at its first Read still gives a stream; the failure shows in its
        // status, not as a null result.
        EXPECT_NE(stream, nullptr);
        return stream ? read_all(stream.get(), 4096) : ReadOutcome{};
    }
};

// The reader gives no bytes either way, so only LastError tells this from an empty input, which
// would be Z_STREAM_END with a last answer of 0.
TEST_F(ReaderFailureTest, AFailureAtTheFirstReadIsNotAnEmptyInput)
{
    const ReadOutcome got = read_through(member(kSecond), {}, 1);
    EXPECT_EQ(got.status, Z_ERRNO);
    EXPECT_EQ(got.last, -1);
    EXPECT_TRUE(got.data.empty());
}

TEST_F(ReaderFailureTest, AFailureAfterACompleteMemberIsNotAnEnd)
{
    const std::string one = member(kSecond);
    // The first Read holds the whole member, so the second is the one that looks for what follows.
    // Its failure must not pass for the end of the input, though the member's data is still
    // delivered in full.
    const ReadOutcome got = read_through(one, {static_cast<int32_t>(one.size())}, 2);
    EXPECT_TRUE(got.data == kSecond);
    EXPECT_EQ(got.status, Z_ERRNO);
    EXPECT_EQ(got.last, -1);
}

TEST_F(ReaderFailureTest, AFailureInsideTheDataStopsWithZErrno)
{
    const std::string one = member(kFirst);
    // The status separates a failed reader from input that merely stops: a cut at this place gives
    // Z_BUF_ERROR and an answer of 0, the failure Z_ERRNO and -1.
    const ReadOutcome got = read_through(one, {static_cast<int32_t>(one.size() / 2)}, 2);
    EXPECT_LT(got.data.size(), kFirst.size());
    EXPECT_TRUE(kFirst.compare(0, got.data.size(), got.data) == 0);
    EXPECT_EQ(got.status, Z_ERRNO);
    EXPECT_EQ(got.last, -1);
}

TEST_F(ReaderFailureTest, APassThroughReadFromAFailingReaderSetsZErrno)
{
    // The first Read gives the five bytes of "hello" and the second fails. Pass-through has no
    // trailer that could reveal the loss, so the reader's error is the only sign of it.
    const ReadOutcome got = read_through("hello world", {5}, 2);
    EXPECT_EQ(got.data, "hello");
    EXPECT_EQ(got.status, Z_ERRNO);
    EXPECT_EQ(got.last, -1);
}

TEST_F(ReaderFailureTest, ALastErrorThatIsAMultipleOf65536IsNoError)
{
    // 65536 is 0x10000, whose low 16 bits are zero, and it counts as no error. The first Read
    // therefore looks like an empty input, which ends at once with Z_STREAM_END.
    const ReadOutcome got = read_through(member(kSecond), {}, 1, 0, 65536);
    EXPECT_EQ(got.status, Z_STREAM_END);
    EXPECT_EQ(got.last, 0);
}

// An answer longer than asked would overrun the buffer: none of it is taken, and
// the read counts as failed.
TEST_F(ReaderFailureTest, AnOversizedAnswerIsAFailedRead)
{
    ReadOutcome atOpen = read_through(member(kSecond), {}, 0, 1);
    EXPECT_EQ(atOpen.status, Z_ERRNO);
    EXPECT_TRUE(atOpen.data.empty());

    const std::string one = member(kFirst);
    // Two answers of 1000 bytes are taken before the third is too long. What they yielded stays
    // delivered and must be a correct beginning of the data.
    ReadOutcome inData = read_through(one, {1000}, 0, 3);
    EXPECT_EQ(inData.status, Z_ERRNO);
    EXPECT_EQ(inData.last, -1);
    EXPECT_TRUE(kFirst.compare(0, inData.data.size(), inData.data) == 0);

    // The same rule without inflate: "text" comes from the first Read, and nothing of the second,
    // oversized one is added to it.
    ReadOutcome passingThrough = read_through("text that is passed", {4}, 0, 2);
    EXPECT_EQ(passingThrough.data, "text");
    EXPECT_EQ(passingThrough.status, Z_ERRNO);
}
