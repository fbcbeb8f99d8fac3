// Reading by lines: ReadLine, HasNext and GetNext on ZStreamReader and ZStream,
// over every way the input can arrive, mixed with Read and ReadBlock, and a reader
// handing its lines to a StringArray.
#include <optional>
#include <vector>

#include "zstream_support.h"

using namespace plughost;

namespace {

using Lines = std::vector<std::string>;

// Every form of line end, empty lines, a CR before a CR LF, and no final end.
const std::string kText = "one\ntwo\r\nthree\rfour\n\nfive\r\r\nsix";
const Lines kTextLines = {"one", "two", "three", "four", "", "five", "", "six"};
// Position after each of them: every byte delivered, line ends included.
const std::vector<int32_t> kPositions = {4, 9, 15, 20, 21, 26, 28, 31};

// Each line ReadLine answers, and Position after it, until it answers nil.
struct Read {
    Lines lines;
    std::vector<int32_t> positions;
    int32_t lastError = 0;
    bool eof = false;
};

Read read_lines(const Object &stream)
{
    Read r;
    for (int round = 0; round < kMaxRounds; ++round) {
        const String line = stream.call<String>(kReadLine);
        if (line.is_nil())
            break;
        r.lines.push_back(line.str());
        r.positions.push_back(stream.get<int32_t>("Position"));
    }
    r.lastError = stream.call<int32_t>(kLastError);
    r.eof = stream.call<bool>(kEOF);
    return r;
}

// `While Not s.EOF: line = s.ReadLine`, nil lines included.
std::vector<std::optional<std::string>> lines_while_not_eof(const Object &stream)
{
    std::vector<std::optional<std::string>> lines;
    for (int round = 0; round < kMaxRounds && !stream.call<bool>(kEOF); ++round) {
        const String line = stream.call<String>(kReadLine);
        lines.push_back(line.is_nil() ? std::nullopt : std::optional<std::string>(line.str()));
    }
    return lines;
}

// `While s.HasNext: line = s.GetNext`.
Lines lines_while_has_next(const Object &stream)
{
    Lines lines;
    for (int round = 0; round < kMaxRounds && stream.call<bool>(kHasNext); ++round)
        lines.push_back(stream.call<String>(kGetNext).str());
    return lines;
}

using LineTest = ZStreamTest;

} // namespace

// The text as two members split at every byte, so that each line end, a CR LF among
// them, falls across the end of a member once, read from a reader object that
// answers 1, 7 or 16384 bytes at a time.
TEST_F(LineTest, EveryLineEndAtEverySplitAndEveryAnswerSize)
{
    for (int32_t answer : {1, 7, 16384})
        for (size_t split = 0; split <= kText.size(); ++split) {
            SCOPED_TRACE("answers of " + std::to_string(answer) + ", split at " + std::to_string(split));
            StreamInput input(host, Over::Channel,
                              gzip_member(kText.substr(0, split)) + gzip_member(kText.substr(split)));
            input.channel()->blockSizes = {answer};
            const Read r = read_lines(input.zstream_reader(host));
            EXPECT_EQ(r.lines, kTextLines);
            EXPECT_EQ(r.positions, kPositions);
            EXPECT_EQ(r.lastError, 0);
            EXPECT_TRUE(r.eof);
        }
}

// Text that is not gzip comes through unchanged, in pieces as small as a byte.
TEST_F(LineTest, PassedThroughTextInAnswersOfEverySize)
{
    for (int32_t answer : {1, 7, 16384}) {
        SCOPED_TRACE("answers of " + std::to_string(answer));
        StreamInput input(host, Over::Channel, kText);
        input.channel()->blockSizes = {answer};
        const Object reader = input.zstream_reader(host);
        const Read r = read_lines(reader);
        EXPECT_EQ(r.lines, kTextLines);
        EXPECT_EQ(r.positions, kPositions);
        EXPECT_TRUE(r.eof);
        EXPECT_TRUE(reader.get<bool>("PassThrough"));
    }
}

// A loop on EOF reads exactly the lines; so does one on HasNext, also where a
// member with no data leaves EOF false until the first read.
TEST_F(LineTest, LoopsOnEofAndOnHasNextReadExactlyTheLines)
{
    using Yields = std::vector<std::optional<std::string>>;
    struct Case {
        const char *name;
        std::string input;
        Yields whileNotEof;
        Lines whileHasNext;
    } cases[] = {
        {"final end", gzip_member("a\nb\n"), {"a", "b"}, {"a", "b"}},
        {"no final end", gzip_member("a\nb"), {"a", "b"}, {"a", "b"}},
        {"empty last line", gzip_member("a\n\n"), {"a", ""}, {"a", ""}},
        {"CR LF ends", gzip_member("a\r\nb\r\n"), {"a", "b"}, {"a", "b"}},
        {"empty file", "", {}, {}},
        {"member with no data", gzip_member(""), {std::nullopt}, {}},
        {"two members", gzip_member("a\n") + gzip_member("b\n"), {"a", "b"}, {"a", "b"}},
    };
    for (const Case &c : cases)
        for (Over over : {Over::File, Over::Channel}) {
            SCOPED_TRACE(std::string(c.name) + (over == Over::File ? ", file" : ", reader object"));
            StreamInput forEof(host, over, c.input);
            EXPECT_EQ(lines_while_not_eof(forEof.zstream_reader(host)), c.whileNotEof);
            StreamInput forHasNext(host, over, c.input);
            const Object stream = forHasNext.zstream(host);
            EXPECT_EQ(lines_while_has_next(stream), c.whileHasNext);
            EXPECT_TRUE(stream.call<String>(kGetNext).is_nil());
            EXPECT_EQ(stream.call<int32_t>(kLastError), 0);
        }
}

// A line up to the longest piece comes whole, its end taken with it; a longer one
// comes in pieces of that length.
TEST_F(LineTest, LongLinesComeWholeUpToSixteenMebibytesThenInPieces)
{
    constexpr size_t kPiece = 16777216;
    const std::string whole(kPiece, 'w');
    const std::string longer(kPiece + 1, 'x');
    StreamInput input(host, Over::File, gzip_member(whole + "\n" + longer + "\r\nend", 1));
    const Object reader = input.zstream_reader(host);
    const String first = reader.call<String>(kReadLine);
    EXPECT_EQ(first.view().size(), kPiece);
    EXPECT_TRUE(first.view() == whole); // not printed: 16 MiB
    EXPECT_EQ(reader.get<int32_t>("Position"), static_cast<int32_t>(kPiece + 1));
    const String piece = reader.call<String>(kReadLine);
    EXPECT_EQ(piece.view().size(), kPiece);
    EXPECT_EQ(piece.view().find_first_not_of('x'), std::string_view::npos);
    EXPECT_EQ(reader.call<String>(kReadLine).view(), "x");
    EXPECT_EQ(reader.call<String>(kReadLine).view(), "end");
    EXPECT_TRUE(reader.call<String>(kReadLine).is_nil());
    EXPECT_EQ(reader.call<int32_t>(kLastError), 0);
}

// A failure inside a line answers the bytes read so far, with the failure; one met
// by the look-ahead after a whole line leaves the line whole and EOF true.
TEST_F(LineTest, FailuresAnswerTheBytesReadSoFar)
{
    // Stored (level 0): the text starts 15 bytes in (10 of header, 5 of block header).
    const std::string text = "first\nsecond line\n";
    const std::string member = gzip_member(text, 0);
    constexpr size_t kTextStart = 15;
    struct Case {
        const char *name;
        std::string input;
        int failAtCall;
        int32_t blockSize;
        Lines lines;
        int32_t lastError;
    } cases[] = {
        {"cut inside the second line", member.substr(0, kTextStart + 9), 0, 0, {"first", "sec"}, -5},
        {"cut after the first line", member.substr(0, kTextStart + 6), 0, 0, {"first"}, -5},
        {"reader fails inside the second line", member, 2, kTextStart + 9, {"first", "sec"}, -1},
        {"reader fails after the first line", member, 2, kTextStart + 6, {"first"}, -1},
    };
    for (const Case &c : cases)
        for (Over over : {Over::File, Over::Channel}) {
            if (c.failAtCall != 0 && over == Over::File)
                continue;
            SCOPED_TRACE(std::string(c.name) + (over == Over::File ? ", file" : ", reader object"));
            StreamInput input(host, over, c.input);
            if (c.failAtCall != 0) {
                input.channel()->blockSizes = {c.blockSize};
                input.channel()->failAtCall = c.failAtCall;
                input.channel()->failForever = true;
            }
            const Object reader = input.zstream_reader(host);
            const String first = reader.call<String>(kReadLine);
            EXPECT_EQ(first.view(), "first");
            if (c.lines.size() == 1) { // the look-ahead met the failure
                EXPECT_EQ(reader.call<int32_t>(kLastError), c.lastError);
                EXPECT_TRUE(reader.call<bool>(kEOF));
            }
            const Read rest = read_lines(reader);
            EXPECT_EQ(Lines(c.lines.begin() + 1, c.lines.end()), rest.lines);
            EXPECT_EQ(rest.lastError, c.lastError);
            EXPECT_TRUE(rest.eof);
        }
}

// Read, ReadBlock and ReadLine take up where the last stopped, and Position counts
// every byte; a CR that Read took leaves its LF to end an empty line.
TEST_F(LineTest, MixedWithReadAndReadBlock)
{
    const std::string text = "alpha\r\nbeta\rgamma\ndelta\n" + std::string(5000, 'e') + "\nzeta";
    StreamInput input(host, Over::Channel, gzip_member(text));
    input.channel()->blockSizes = {7};
    const Object reader = input.zstream_reader(host, host.memory_block(6));
    EXPECT_EQ(reader.call<String>(kRead, 3).view(), "alp");
    EXPECT_EQ(reader.call<String>(kReadLine).view(), "ha");
    EXPECT_EQ(reader.get<int32_t>("Position"), 7);
    EXPECT_EQ(reader.call<String>(kRead, 5).view(), "beta\r");
    EXPECT_EQ(reader.call<String>(kReadLine).view(), "gamma");
    EXPECT_EQ(reader.get<int32_t>("Position"), 18);
    EXPECT_EQ(reader.call<int32_t>(kReadBlock), 6);
    EXPECT_EQ(buffer_bytes(reader, 6), "delta\n");
    EXPECT_EQ(reader.call<String>(kReadLine).view(), std::string(5000, 'e'));
    EXPECT_EQ(reader.call<String>(kRead, 2).view(), "ze");
    EXPECT_EQ(reader.call<String>(kReadLine).view(), "ta");
    EXPECT_EQ(reader.get<int32_t>("Position"), static_cast<int32_t>(text.size()));
    EXPECT_TRUE(reader.call<bool>(kEOF));

    StreamInput crLf(host, Over::File, gzip_member("a\r\nb"));
    const Object stream = crLf.zstream(host);
    EXPECT_EQ(stream.call<String>(kRead, 2).view(), "a\r");
    EXPECT_EQ(stream.call<String>(kReadLine).view(), "");
    EXPECT_EQ(stream.call<String>(kReadLine).view(), "b");
}

// After a rewind the lines come again from the first; a forward seek lands inside
// the bytes read ahead.
TEST_F(LineTest, SeeksAndRewindsBetweenLines)
{
    StreamInput input(host, Over::File, gzip_member(kText) + gzip_member("seven\n"));
    const Object reader = input.zstream_reader(host);
    EXPECT_EQ(reader.call<String>(kReadLine).view(), "one");
    reader.call(kSeek, 2, true);
    EXPECT_EQ(reader.call<String>(kReadLine).view(), "o");
    reader.call(kSeek, 0, false);
    EXPECT_EQ(reader.call<int32_t>(kLastError), 0);
    Lines again = read_lines(reader).lines;
    EXPECT_EQ(again, (Lines{"one", "two", "three", "four", "", "five", "", "sixseven"}));
}

TEST_F(LineTest, AddItemsTakesEveryLineOfAReader)
{
    load_plugin_once("KpStringArray");
    for (bool zstream : {false, true}) {
        SCOPED_TRACE(zstream ? "ZStream" : "ZStreamReader");
        StreamInput input(host, Over::Channel, gzip_member("b\n") + gzip_member("c\r\na\n\nd"));
        input.channel()->blockSizes = {3};
        const Object stream = zstream ? input.zstream(host) : input.zstream_reader(host);
        const Object array = host.create("StringArray", "Constructor()");
        array.call("AddItems(iter as IStringIterator)", stream);
        Lines items;
        const int32_t count = array.call<int32_t>("Count() as Integer");
        for (int32_t i = 0; i < count; ++i)
            items.push_back(array.call<String>("Item(n as Integer) as String", i).str());
        EXPECT_EQ(items, (Lines{"b", "c", "a", "", "d"}));
        EXPECT_TRUE(stream.call<bool>(kEOF));
    }
}

// Small reads and lines come from bytes inflated ahead: CRC counts only those delivered.
TEST_F(LineTest, CrcCoversTheBytesDeliveredNotThoseReadAhead)
{
    const std::string text = "first line\nsecond line\n" + sample_text(50000);
    StreamInput input(host, Over::File, gzip_member(text));
    const Object reader = input.zstream_reader(host);
    auto crcSoFar = [&] { return static_cast<uint32_t>(reader.get<int32_t>("CRC")); };
    reader.call<String>(kRead, 3);
    EXPECT_EQ(crcSoFar(), crc_of(text.substr(0, 3)));
    reader.call<String>(kReadLine);
    EXPECT_EQ(crcSoFar(), crc_of(text.substr(0, 11)));
    reader.call<String>(kReadLine);
    EXPECT_EQ(crcSoFar(), crc_of(text.substr(0, 23)));
    reader.call(kSeek, 20000, false);
    EXPECT_EQ(crcSoFar(), crc_of(text.substr(0, 20000)));
}
