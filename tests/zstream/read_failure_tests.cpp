// Every failure ends the read and stays reported: a loop on EOF stops after any
// failure, whatever reads (Read, ReadBlock, a bound block writer) and whatever the
// input (file, reader object), with LastError telling complete (0), corrupt (-3),
// cut (-5) and channel failed (-1) apart. A failure the open step meets shows
// right after the constructor; a channel failure inside the gzip framing stays a
// channel failure; a seek that works clears EOF.
#include <filesystem>
#include <string>
#include <vector>

#include "zstream_support.h"

using namespace plughost;

namespace {

constexpr int32_t kChannelFailed = -1;
constexpr int32_t kCorrupt = -3;
constexpr int32_t kCut = -5;

// The 20000 random bytes hardly shrink, so the gzip member stays longer than one 16384-byte
// request and its end cannot arrive with the first answer.
const std::string kData = sample_text(40000) + sample_random(20000); // several refills

// Where the compressed input comes from, and how a reader object answers.
struct Input {
    std::string bytes;
    bool folder = false;             // the FolderItem is a folder (file input only)
    std::vector<int32_t> blockSizes; // reader object: the sizes it answers
    int failAtCall = 0;              // reader object: this Read fails with LastError 5
};

Input input_of(std::string bytes)
{
    Input in;
    in.bytes = std::move(bytes);
    return in;
}

Input folder_input()
{
    Input in;
    in.folder = true;
    return in;
}

// The sizes and the failing call together place the failure: failAtCall 2 with blockSizes {5}
// hands over five bytes, then fails on the next Read.
Input failing_reader(std::string bytes, int failAtCall, std::vector<int32_t> blockSizes = {})
{
    Input in = input_of(std::move(bytes));
    in.failAtCall = failAtCall;
    in.blockSizes = std::move(blockSizes);
    return in;
}

enum class Source { File, ReaderObject };
const char *source_name(Source s) { return s == Source::File ? "File" : "ReaderObject"; }

// The sources a table row can be read from.
std::vector<Source> sources(bool overFile, bool overReader)
{
    std::vector<Source> out;
    if (overFile)
        out.push_back(Source::File);
    if (overReader)
        out.push_back(Source::ReaderObject);
    return out;
}

// Windows cannot open a folder as a file: that open fails, with LastError 1.
bool folder_cannot_open(const Input &input)
{
#ifdef _WIN32
    return input.folder;
#else
    (void)input;
    return false;
#endif
}
constexpr const char *kFolderOnWindows = "Windows cannot open a folder as a file (LastError 1)";

// The folder an input lives in, and the object it is read from.
class InputFixture {
public:
    // A folder is made only when the source is File and the input asks for one; otherwise folder_
    // is empty and the bytes are offered through a file or a reader object. The test on folder_
    // picks between the two StreamInput constructors.
    InputFixture(Host &host, Source source, const Input &input)
        : folder_(source == Source::File && input.folder ? fresh_temp_folder("kp-read-failure") : ""),
          stream_(folder_.empty() ? StreamInput(host, source == Source::File ? Over::File : Over::Channel, input.bytes)
                                  : StreamInput(host.folder_item(folder_)))
    {
        // channel() is null for input without a reader object. The script has to be set before
        // zstream() or zstream_reader() runs, because the stream's constructor already reads: with
        // failAtCall 1 the failure shows there.
        if (ScriptedReader *script = stream_.channel()) {
            script->blockSizes = input.blockSizes;
            script->failAtCall = input.failAtCall;
        }
    }
    ~InputFixture()
    {
        if (!folder_.empty())
            std::filesystem::remove_all(folder_);
    }
    Object zstream(Host &host) const { return stream_.zstream(host); }
    Object zstream_reader(Host &host, const Object &buffer = Object()) const
    {
        return stream_.zstream_reader(host, buffer);
    }

private:
    // Has to stay declared before stream_: members are initialised in the order of declaration,
    // and the initialiser of stream_ tests folder_.
    std::string folder_;
    StreamInput stream_;
};

// How the loop reads: ZStream or ZStreamReader by Read; ZStreamReader by ReadBlock
// and through a bound writer's ProcessBoundBlock.
enum class Way { ZStreamRead, ReaderRead, ReaderReadBlock, BoundBlock };
const char *way_name(Way w)
{
    switch (w) {
    case Way::ZStreamRead: return "ZStreamRead";
    case Way::ReaderRead: return "ReaderRead";
    case Way::ReaderReadBlock: return "ReaderReadBlock";
    case Way::BoundBlock: return "BoundBlock";
    }
    return "";
}

struct Ending {
    // For BoundBlock this is what the writer's gzip output decodes to; for the other ways it is
    // the pieces joined, with the read past the end included.
    std::string data;               // every byte delivered
    bool ended = false;             // EOF turned true within kMaxRounds
    int32_t lastError = 0;          // after the loop
    int32_t lastErrorAfterMore = 0; // after one more round past EOF
    // Taken after the extra round, so it also shows that the extra read did not turn EOF back to
    // false.
    bool eof = false;
};

// `while not EOF: read`, capped, then one more read past the end.
class ReadLoop {
public:
    ReadLoop(Host &host, const InputFixture &input, Way way) : way_(way)
    {
        if (way == Way::ZStreamRead) {
            stream_ = input.zstream(host);
        } else if (way == Way::BoundBlock) {
            // Reader and writer share one block: ReadBlock fills it, and the writer's WriteBlock
            // is told just a count and takes the bytes from there. With two blocks the writer
            // would compress bytes that were never read.
            Object shared = host.memory_block(4096);
            sink_ = host.make<ScriptedWriter>();
            writer_ = host.create("ZStreamWriter", kWriterToChannelWithBuffer, sink_, shared);
            stream_ = input.zstream_reader(host, shared);
            stream_.call(kBind, writer_);
        } else {
            stream_ = input.zstream_reader(host);
        }
    }

    const Object &stream() const { return stream_; }

    // A second run is possible after a seek back, but not for BoundBlock, whose writer is closed
    // at the end of the first.
    Ending run()
    {
        Ending out;
        // The cap makes a stream that never reports EOF fail the test instead of hanging it. EOF
        // is asked before each read, so a failure met by the constructor ends the loop without a
        // single read.
        for (int round = 0; round < kMaxRounds && !out.ended; ++round) {
            out.ended = stream_.call<bool>(kEOF);
            if (!out.ended)
                out.data += one_round();
        }
        out.lastError = stream_.call<int32_t>(kLastError);
        // Bytes delivered past the end would be added here and show as a difference in data.
        out.data += one_round();
        out.lastErrorAfterMore = stream_.call<int32_t>(kLastError);
        out.eof = stream_.call<bool>(kEOF);
        if (way_ == Way::BoundBlock) {
            // Close lets the writer finish its gzip member, so it has to come before the decoding.
            // The codes above belong to the reader and are already taken.
            writer_.call("Close");
            out.data.clear();
            gunzip_members(sink_.as<ScriptedWriter>()->data, &out.data);
        }
        return out;
    }

private:
    std::string one_round()
    {
        switch (way_) {
        case Way::ZStreamRead:
        case Way::ReaderRead: return stream_.call<String>(kRead, 4096).str();
        case Way::ReaderReadBlock: {
            const int32_t n = stream_.call<int32_t>(kReadBlock);
            // 0 means the end and a negative count a failure; neither is a length to copy from the
            // buffer.
            return n <= 0 ? "" : buffer_bytes(stream_, n);
        }
        case Way::BoundBlock: stream_.call("ProcessBoundBlock()"); return "";
        }
        return "";
    }

    Way way_;
    Object sink_;
    Object writer_;
    Object stream_;
};

// ---- Item: every failure kind ends the loop ----------------------------------

enum class Delivers { Whole, Prefix, Anything };

// One row of the table. A row about the channel is for reader objects alone, since failAtCall has
// no effect on a file, and the folder row is for files alone.
struct FailureKind {
    const char *name;
    Input input;
    int32_t code;
    std::string expected; // what is delivered: all of it, a prefix, or anything
    // Whole asks for exactly expected, Prefix for a strictly shorter beginning of it, and Anything
    // checks no data.
    Delivers delivers;
    bool overFile;
    bool overReader;
};

std::vector<FailureKind> failure_kinds()
{
    const std::string member = gzip_member(kData);
    GzipMember badCrc{kData};
    // One flipped bit in the stored CRC: the data still decodes in full and the error appears at
    // the trailer, hence Whole together with -3.
    badCrc.crcXor = 1;
    GzipMember badMethod{kData};
    // gzip defines method 8, deflate, so 7 makes the header invalid before any data is decoded.
    badMethod.method = 7;
    std::string corrupt = member;
    // Overwrites 64 bytes and keeps the length. How much comes out before the decoder notices
    // depends on the bytes, so this row uses Anything.
    corrupt.replace(2000, 64, std::string(64, '\xff'));
    const std::string text = sample_text(5000);
    // Within one answer of the reader, which is asked for 16384 bytes at a time.
    const std::string small = gzip_member(text);
    // The size places the failure: an answer of smallSize - 3 bytes holds five of the eight
    // trailer bytes, and an answer of smallSize holds the whole member, so the next Read, which
    // looks for another member, is the one that fails.
    const int32_t smallSize = static_cast<int32_t>(small.size());
    // A cut in the framing counts as corrupt (-3): five bytes of header, the single byte 0x1f, or
    // a trailer that lacks three bytes. A cut in the deflate data gives -5. The same places
    // reached by a failing reader object give -1. Input that does not begin as gzip, such as "x",
    // is passed through, and its bytes must arrive before the loop ends.
    return {
        {"BadCrc", input_of(badCrc.bytes()), kCorrupt, kData, Delivers::Whole, true, true},
        {"CorruptDeflateData", input_of(corrupt), kCorrupt, "", Delivers::Anything, true, true},
        {"BadHeader", input_of(badMethod.bytes()), kCorrupt, "", Delivers::Whole, true, true},
        {"CutInFirstHeader", input_of(member.substr(0, 5)), kCorrupt, "", Delivers::Whole, true, true},
        {"LoneMagicByte", input_of("\x1f"), kCorrupt, "", Delivers::Whole, true, true},
        {"CutInDeflateData", input_of(member.substr(0, member.size() / 2)), kCut, kData, Delivers::Prefix, true, true},
        {"CutInTrailer", input_of(member.substr(0, member.size() - 3)), kCorrupt, kData, Delivers::Whole, true, true},
        {"Folder", folder_input(), kChannelFailed, "", Delivers::Whole, true, false},
        {"ChannelFailsAtFirstRead", failing_reader(member, 1), kChannelFailed, "", Delivers::Whole, false, true},
        {"ChannelFailsInHeader", failing_reader(member, 2, {5}), kChannelFailed, "", Delivers::Whole, false, true},
        {"ChannelFailsInData", failing_reader(member, 3), kChannelFailed, kData, Delivers::Prefix, false, true},
        {"ChannelFailsInTrailer", failing_reader(small, 2, {smallSize - 3}), kChannelFailed, text, Delivers::Whole,
         false, true},
        {"ChannelFailsAfterMember", failing_reader(small, 2, {smallSize}), kChannelFailed, text, Delivers::Whole, false,
         true},
        {"PassedThroughOneByteThenChannelFails", failing_reader("x", 2), kChannelFailed, "x", Delivers::Whole, false,
         true},
        {"PassedThrough5000BytesThenChannelFails", failing_reader(text, 2), kChannelFailed, text, Delivers::Whole,
         false, true},
    };
}

const std::vector<FailureKind> &kinds()
{
    // Built on first use and kept, so a FailureCase can carry an index instead of a copy of the
    // input, and references into the table stay valid while the tests run.
    static const std::vector<FailureKind> all = failure_kinds();
    return all;
}

struct FailureCase {
    size_t kind;
    Source source;
    Way way;
};

std::vector<FailureCase> failure_cases()
{
    std::vector<FailureCase> out;
    for (size_t k = 0; k < kinds().size(); ++k)
        for (Source source : sources(kinds()[k].overFile, kinds()[k].overReader))
            for (Way way : {Way::ZStreamRead, Way::ReaderRead, Way::ReaderReadBlock, Way::BoundBlock})
                out.push_back({k, source, way});
    return out;
}

class EveryFailureEndsTheLoop : public ZStreamTest, public ::testing::WithParamInterface<FailureCase> {};

} // namespace

TEST_P(EveryFailureEndsTheLoop, WithEofTrueAndItsCodeKept)
{
    const FailureKind &kind = kinds()[GetParam().kind];
    if (folder_cannot_open(kind.input))
        GTEST_SKIP() << kFolderOnWindows;
    InputFixture input(host, GetParam().source, kind.input);
    ReadLoop loop(host, input, GetParam().way);
    const Ending end = loop.run();
    EXPECT_TRUE(end.ended) << "EOF still false after " << kMaxRounds << " rounds";
    EXPECT_EQ(end.lastError, kind.code);
    EXPECT_EQ(end.lastErrorAfterMore, kind.code) << "a read past the end keeps the code";
    EXPECT_TRUE(end.eof);
    switch (kind.delivers) {
    case Delivers::Whole:
        EXPECT_EQ(end.data.size(), kind.expected.size());
        EXPECT_TRUE(end.data == kind.expected);
        break;
    case Delivers::Prefix:
        // Strictly shorter, because a full delivery would mean that the failure did not fall
        // inside the data.
        EXPECT_LT(end.data.size(), kind.expected.size());
        EXPECT_TRUE(kind.expected.compare(0, end.data.size(), end.data) == 0);
        break;
    case Delivers::Anything: break;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, EveryFailureEndsTheLoop, ::testing::ValuesIn(failure_cases()),
                         [](const ::testing::TestParamInfo<FailureCase> &info) {
                             return std::string(kinds()[info.param.kind].name) + "_" + source_name(info.param.source) +
                                    "_" + way_name(info.param.way);
                         });

// ---- Item: the open step's verdict shows at once ------------------------------

namespace {

struct OpenCase {
    std::string name;
    Input input;
    int32_t code;
    bool eof;
    bool overFile;
    bool overReader;
};

std::vector<OpenCase> open_cases()
{
    const std::string member = gzip_member("hello, world");
    GzipMember badMethod{"x"};
    badMethod.method = 7;
    GzipMember reservedFlag{"x"};
    // 0x40 is one of the flag bits the gzip format reserves, and a reader has to refuse a member
    // that sets one.
    reservedFlag.flags = 0x40;
    // Empty input is a complete one: code 0 with EOF already true. Intact and plain input report
    // EOF false because bytes are waiting.
    std::vector<OpenCase> out = {
        {"Empty", input_of(""), 0, true, true, true},
        {"Intact", input_of(member), 0, false, true, true},
        {"NotGzip", input_of("plain"), 0, false, true, true},
        {"BadMethod", input_of(badMethod.bytes()), kCorrupt, true, true, true},
        {"ReservedFlag", input_of(reservedFlag.bytes()), kCorrupt, true, true, true},
        {"Folder", folder_input(), kChannelFailed, true, true, false},
        {"ChannelFailsAtFirstRead", failing_reader(member, 1), kChannelFailed, true, false, true},
    };
    // A header without optional fields is ten bytes long, so 1 to 9 covers every incomplete one.
    // The same n bytes end in -3 when the input just stops and in -1 when the reader object fails
    // after them.
    for (int32_t n = 1; n <= 9; ++n) {
        out.push_back(
            {"FirstHeaderCutAfter" + std::to_string(n), input_of(member.substr(0, n)), kCorrupt, true, true, true});
        out.push_back({"ChannelFailsAfterHeaderByte" + std::to_string(n), failing_reader(member, 2, {n}),
                       kChannelFailed, true, false, true});
    }
    return out;
}

const std::vector<OpenCase> &opens()
{
    static const std::vector<OpenCase> all = open_cases();
    return all;
}

struct OpenParam {
    size_t row;
    Source source;
    bool zstream; // ZStream, else ZStreamReader
};

std::vector<OpenParam> open_params()
{
    std::vector<OpenParam> out;
    for (size_t r = 0; r < opens().size(); ++r)
        for (Source source : sources(opens()[r].overFile, opens()[r].overReader))
            for (bool zstream : {true, false})
                out.push_back({r, source, zstream});
    return out;
}

class OpenStepVerdict : public ZStreamTest, public ::testing::WithParamInterface<OpenParam> {};

} // namespace

TEST_P(OpenStepVerdict, ShowsRightAfterTheConstructor)
{
    const OpenCase &c = opens()[GetParam().row];
    if (folder_cannot_open(c.input))
        GTEST_SKIP() << kFolderOnWindows;
    InputFixture input(host, GetParam().source, c.input);
    Object stream = GetParam().zstream ? input.zstream(host) : input.zstream_reader(host);
    EXPECT_EQ(stream.call<int32_t>(kLastError), c.code);
    EXPECT_EQ(stream.call<bool>(kEOF), c.eof);
    String s = stream.call<String>(kRead, 1);
    EXPECT_FALSE(s.is_nil()) << "the object stays open";
    EXPECT_EQ(stream.call<int32_t>(kLastError), c.code);
}

INSTANTIATE_TEST_SUITE_P(Inputs, OpenStepVerdict, ::testing::ValuesIn(open_params()),
                         [](const ::testing::TestParamInfo<OpenParam> &info) {
                             return opens()[info.param.row].name + "_" + source_name(info.param.source) + "_" +
                                    (info.param.zstream ? "ZStream" : "ZStreamReader");
                         });

// ---- Item: a channel failure inside the framing stays a channel failure ------

namespace {

// A reader that delivers `cut` bytes of a member with every optional header field
// and then fails: in the header, in the trailer, or right after the member.
class FramingChannelFailure : public ZStreamTest, public ::testing::WithParamInterface<int32_t> {};

const std::string &framed_member()
{
    static const std::string member = [] {
        GzipMember m{sample_text(2000)};
        m.flags = kAllOptionalFields;
        return m.bytes();
    }();
    return member;
}

std::vector<int32_t> framing_cuts()
{
    // Has to use the same text and flags as framed_member(), or the header length would not match
    // the bytes the test cuts.
    GzipMember m{sample_text(2000)};
    m.flags = kAllOptionalFields;
    const int32_t header = static_cast<int32_t>(m.header().size());
    const int32_t size = static_cast<int32_t>(framed_member().size());
    std::vector<int32_t> out;
    for (int32_t cut = 0; cut < header; ++cut)
        out.push_back(cut);
    // The trailer is eight bytes, so these nine cuts deliver from none of it up to the whole
    // member. Cuts within the deflate data are left out.
    for (int32_t cut = size - 8; cut <= size; ++cut)
        out.push_back(cut);
    return out;
}

} // namespace

TEST_P(FramingChannelFailure, EndsWithZErrno)
{
    const int32_t cut = GetParam();
    // With cut 0 there is nothing to hand over, so the first Read fails. With cut 12 the first
    // Read answers 12 bytes and the second fails.
    const Input failing = failing_reader(framed_member(), cut == 0 ? 1 : 2, {cut});
    for (Way way : {Way::ZStreamRead, Way::ReaderRead}) {
        SCOPED_TRACE(way_name(way));
        InputFixture input(host, Source::ReaderObject, failing);
        ReadLoop loop(host, input, way);
        const Ending end = loop.run();
        EXPECT_TRUE(end.ended);
        EXPECT_EQ(end.lastError, kChannelFailed);
        EXPECT_TRUE(end.eof);
    }
}

INSTANTIATE_TEST_SUITE_P(CutAt, FramingChannelFailure, ::testing::ValuesIn(framing_cuts()));

// ---- Item: a seek that works clears EOF ---------------------------------------

namespace {

struct RereadCase {
    const char *name;
    std::string bytes;
    std::string expected;
    int32_t code; // at the end, both times
};

class SeekBackAfterTheEnd : public ZStreamTest, public ::testing::WithParamInterface<RereadCase> {};

} // namespace

TEST_P(SeekBackAfterTheEnd, ReadsEverythingAgain)
{
    const RereadCase &c = GetParam();
    InputFixture input(host, Source::File, input_of(c.bytes));
    for (Way way : {Way::ZStreamRead, Way::ReaderRead, Way::ReaderReadBlock}) {
        SCOPED_TRACE(way_name(way));
        ReadLoop loop(host, input, way);
        const Ending first = loop.run();
        ASSERT_TRUE(first.ended);
        EXPECT_EQ(first.lastError, c.code);
        loop.stream().call(kSeek, 0, false);
        // A seek that works clears the code too: for CutGzip it goes from -5 to 0, and comes back
        // when the second run meets the cut again.
        EXPECT_EQ(loop.stream().call<int32_t>(kLastError), 0);
        EXPECT_FALSE(loop.stream().call<bool>(kEOF)) << "a seek that worked clears EOF";
        const Ending second = loop.run();
        EXPECT_TRUE(second.ended);
        EXPECT_EQ(second.lastError, c.code);
        // How much a cut input delivers is not written down in the table, so the two runs are
        // compared with each other.
        EXPECT_TRUE(second.data == first.data);
        if (c.code == 0) {
            EXPECT_TRUE(second.data == c.expected);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, SeekBackAfterTheEnd,
    ::testing::Values(RereadCase{"PassedThrough", sample_text(5000), sample_text(5000), 0},
                      RereadCase{"Gzip", gzip_member(kData), kData, 0},
                      RereadCase{"CutGzip", gzip_member(kData).substr(0, gzip_member(kData).size() / 2), "", kCut}),
    [](const ::testing::TestParamInfo<RereadCase> &info) { return info.param.name; });

// After a data error a seek stays refused and EOF stays true.
TEST_F(ZStreamTest, AfterADataErrorASeekIsRefusedAndTheEndStays)
{
    GzipMember badCrc{kData};
    badCrc.crcXor = 1;
    InputFixture input(host, Source::File, input_of(badCrc.bytes()));
    ReadLoop loop(host, input, Way::ReaderRead);
    ASSERT_TRUE(loop.run().ended);
    loop.stream().call(kSeek, 0, false);
    // -1 tells that the seek was refused. It does not replace the data error for good: the Read
    // below answers an empty String and LastError is -3 again.
    EXPECT_EQ(loop.stream().call<int32_t>(kLastError), -1);
    EXPECT_TRUE(loop.stream().call<bool>(kEOF));
    EXPECT_EQ(loop.stream().call<String>(kRead, 10).str(), "");
    EXPECT_EQ(loop.stream().call<int32_t>(kLastError), kCorrupt);
}
