// The formats: zlib and bare deflate written byte for byte as zlib writes them,
// read back from zlib, python3 and the writer itself; zlib's header and trailer
// checks, streams cut at every byte, data after a stream left to its container,
// detection, the running CRC-32 and the compressed size, and refused formats.
#include <cstdlib>
#include <filesystem>
#include <vector>

#include <zlib.h>

#include "zstream_support.h"

using namespace plughost;

namespace {

constexpr int32_t kGzip = 0;
constexpr int32_t kZlib = 1;
constexpr int32_t kDeflate = 2;
constexpr int32_t kDetect = 3;
constexpr int32_t kDataError = Z_DATA_ERROR;
constexpr int32_t kCutShort = Z_BUF_ERROR;
constexpr int32_t kRefused = Z_STREAM_ERROR;

const std::string kData = sample_text(70000);

uint32_t figure(const Object &o, const char *name) { return static_cast<uint32_t>(o.get<int32_t>(name)); }

std::string bare_of(const std::string &zlib) { return zlib.substr(2, zlib.size() - 6); }

// ---- the writing objects -------------------------------------------------------------

// Both BinaryStream sinks are the one constructor with a format here.
class FormatWriting : public ZStreamTest, public ::testing::WithParamInterface<std::tuple<int32_t, SinkCase>> {};

// Each level set before the first Write, then writes, a Flush, a level change and
// Close: zlib's deflate of the same calls, framing included; CompressedSize counts
// the deflate data alone.
TEST_P(FormatWriting, IsZlibsOwnOutputAtEveryLevel)
{
    const auto [format, sink] = GetParam();
    const int windowBits = format == kZlib ? kZlibWrapper : kBareDeflate;
    const size_t framing = format == kZlib ? 6 : 0;
    for (int level = 1; level <= 9; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        WritingObject w(host, sink.sink, format);
        const Object &o = w.object();
        EXPECT_EQ(o.get<int32_t>("Format"), format);
        o.set("Level", level);
        EXPECT_EQ(w.held(), "") << "nothing goes out before the first deflate output";
        o.call(kWrite, host.string(kData.substr(0, 30000)));
        o.call("Flush");
        o.call(kWrite, host.string(kData.substr(30000, 20000)));
        o.set("Level", 10 - level);
        o.call(kWrite, host.string(kData.substr(50000)));
        EXPECT_EQ(o.call<int32_t>(kLastError), 0);
        EXPECT_EQ(figure(o, "CRC"), crc_of(kData));
        o.call("Close");
        EXPECT_EQ(o.call<int32_t>(kLastError), 0);

        const std::vector<Step> steps = {{kNoChange, kData.substr(0, 30000), true},
                                         {kNoChange, kData.substr(30000, 20000)},
                                         {10 - level, kData.substr(50000)}};
        const std::string made = w.held();
        EXPECT_TRUE(made == zlib_deflate(level, steps, windowBits)) << made.size() << " bytes differ from zlib's";
        EXPECT_EQ(made.size(), figure(o, "CompressedSize") + framing);
        EXPECT_EQ(figure(o, "CRC"), crc_of(kData));
    }
}

std::string format_case_name(const ::testing::TestParamInfo<std::tuple<int32_t, SinkCase>> &info)
{
    return std::string(std::get<0>(info.param) == kZlib ? "Zlib" : "Deflate") + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Sinks, FormatWriting,
                         ::testing::Combine(::testing::Values(kZlib, kDeflate), ::testing::ValuesIn(kEverySink)),
                         format_case_name);

using ZStreamFormats = ZStreamTest;

// The header waits for the first deflate output and carries the level in effect
// then; nothing written at all still makes a whole stream at Close.
TEST_F(ZStreamFormats, ZlibHeaderGoesOutWithTheFirstDeflateOutput)
{
    struct Case {
        int level;
        unsigned char flg;
    };
    for (const Case c : {Case{1, 0x01}, Case{5, 0x5e}, Case{6, 0x9c}, Case{9, 0xda}}) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        WritingObject w(host, Sink::WriterObject, kZlib);
        w.object().set("Level", c.level);
        w.object().call(kWrite, host.string("a little"));
        EXPECT_EQ(w.held(), "") << "deflate holds a small write";
        w.object().call("Flush");
        const std::string flushed = w.held();
        ASSERT_GE(flushed.size(), 2u);
        EXPECT_EQ(static_cast<unsigned char>(flushed[0]), 0x78);
        EXPECT_EQ(static_cast<unsigned char>(flushed[1]), c.flg);
        w.object().call("Close");
    }
    WritingObject empty(host, Sink::WriterObject, kZlib);
    empty.object().call("Close");
    EXPECT_EQ(empty.held(), zlib_deflate(6, {}, kZlibWrapper));
}

// A sink that refuses the zlib header, which waits for the first deflate output,
// fails the stream there for good, as one that refuses the gzip header at the open.
TEST_F(ZStreamFormats, ZlibHeaderTheSinkRefusesFailsTheStream)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full here";
    Object w = host.create("ZStreamWriter", kWriterToFileInFormat, host.folder_item("/dev/full"), kZlib);
    EXPECT_EQ(w.call<int32_t>(kLastError), 0) << "nothing written at the open";
    w.call(kWrite, host.string("a line"));
    EXPECT_EQ(w.call<int32_t>(kLastError), 0);
    w.call("Flush");
    EXPECT_EQ(w.call<int32_t>(kLastError), Z_ERRNO);
    w.call(kWrite, host.string(kData));
    EXPECT_EQ(w.call<int32_t>(kLastError), 1);
    w.call("Close");
    EXPECT_EQ(w.call<int32_t>(kLastError), Z_ERRNO);
}

// includeGZHeader false is format 2, and keeps writing bare deflate data.
TEST_F(ZStreamFormats, BareBinaryStreamAnswersFormatTwo)
{
    WritingObject bare(host, Sink::BareBinaryStream);
    EXPECT_EQ(bare.object().get<int32_t>("Format"), kDeflate);
    WritingObject framed(host, Sink::FramedBinaryStream);
    EXPECT_EQ(framed.object().get<int32_t>("Format"), kGzip);
    bare.object().call("Close");
    framed.object().call("Close");
    EXPECT_EQ(bare.object().get<int32_t>("Format"), -1) << "no stream after Close";
}

// ---- the reading objects -------------------------------------------------------------

struct SourceCase {
    const char *name;
    Over over;
    bool zstream;   // ZStream rather than ZStreamReader
    int32_t answer; // the reader object's answers, 0 for as much as asked
};

const SourceCase kSources[] = {
    {"ReaderFile", Over::File, false, 0},
    {"ReaderChannel", Over::Channel, false, 0},
    {"ReaderChannelByBytes", Over::Channel, false, 1},
    {"ReaderChannelBy16K", Over::Channel, false, 16384},
    {"ZStreamFile", Over::File, true, 0},
    {"ZStreamChannel", Over::Channel, true, 0},
};

// The input and the reading object opened over it in a format.
struct Opened {
    Opened(Host &host, const SourceCase &source, const std::string &bytes, int32_t format)
        : input(host, source.over, bytes)
    {
        if (source.answer != 0)
            input.channel()->blockSizes = {source.answer};
        object = source.zstream ? input.zstream(host, format) : input.zstream_reader(host, format);
    }
    StreamInput input;
    Object object;
};

// Reads until a Read delivers nothing, in as many rounds as 1-byte answers of a
// reader object take for the inputs here.
std::string read_through(const Object &o, int32_t piece = 5000) { return read_all(o, piece, 200000); }

class FormatReading : public ZStreamTest, public ::testing::WithParamInterface<SourceCase> {};

// What zlib makes at each level and strategy, with flush points and empty, read
// back as zlib and as detected; its deflate data read as bare deflate. Data
// after the stream is left unread and CompressedSize is the stream's length.
TEST_P(FormatReading, ReadsWhatZlibMakes)
{
    const SourceCase &source = GetParam();
    std::vector<std::pair<std::string, std::string>> streams; // data, zlib stream
    for (int level : {0, 1, 6, 9})
        streams.emplace_back(kData, zlib_stream(kData, level));
    for (int strategy : {Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED})
        streams.emplace_back(kData.substr(0, 20000), zlib_stream(kData.substr(0, 20000), 6, strategy));
    streams.emplace_back(
        kData,
        zlib_deflate(
            6, {{kNoChange, kData.substr(0, 100), true}, {9, kData.substr(100, 40000), true}, {1, kData.substr(40100)}},
            kZlibWrapper));
    streams.emplace_back("", zlib_stream(""));
    const std::string next = "PK\x03\x04 the next record";
    for (size_t i = 0; i < streams.size(); ++i) {
        const auto &[data, zlib] = streams[i];
        for (int32_t format : {kZlib, kDetect, kDeflate}) {
            SCOPED_TRACE("stream " + std::to_string(i) + ", format " + std::to_string(format));
            const std::string stream = format == kDeflate ? bare_of(zlib) : zlib;
            Opened r(host, source, stream + next, format);
            EXPECT_EQ(r.object.get<int32_t>("Format"), format == kDeflate ? kDeflate : kZlib);
            EXPECT_EQ(r.object.call<int32_t>(kLastError), 0);
            EXPECT_TRUE(read_through(r.object) == data);
            EXPECT_EQ(r.object.call<int32_t>(kLastError), 0);
            EXPECT_TRUE(r.object.call<bool>(kEOF));
            EXPECT_EQ(r.object.call<String>(kRead, 100).str(), "") << "the next record is not the stream's";
            EXPECT_EQ(figure(r.object, "CompressedSize"), stream.size());
            EXPECT_EQ(figure(r.object, "CRC"), crc_of(data));
            EXPECT_FALSE(r.object.get<bool>("PassThrough"));
            EXPECT_EQ(r.object.get<String>("Name").str(), "");
            r.object.call("Close");
            EXPECT_EQ(figure(r.object, "CompressedSize"), stream.size()) << "kept after Close";
            EXPECT_EQ(figure(r.object, "CRC"), crc_of(data));
            EXPECT_EQ(r.object.get<int32_t>("Format"), -1);
        }
    }
}

// The writer's own zlib and bare deflate output, read back through every source.
TEST_P(FormatReading, ReadsWhatTheWriterMakes)
{
    const SourceCase &source = GetParam();
    for (int32_t format : {kZlib, kDeflate}) {
        SCOPED_TRACE(format);
        WritingObject w(host, Sink::WriterObject, format);
        w.object().call(kWrite, host.string(kData));
        w.object().call("Close");
        Opened r(host, source, w.held(), format);
        EXPECT_TRUE(read_through(r.object, 4096) == kData);
        EXPECT_EQ(r.object.call<int32_t>(kLastError), 0);
        EXPECT_EQ(figure(r.object, "CRC"), figure(w.object(), "CRC"));
    }
}

// A zlib stream cut at every byte, read as zlib and as detected: a header cut
// short is refused at the constructor, deflate data cut short is -5 at the end,
// and a trailer cut short is bad data; whatever was delivered is the data's start,
// and no read answers the empty string before the failure shows. Bare deflate data
// cut anywhere is -5.
TEST_P(FormatReading, StreamCutAtEveryByte)
{
    const SourceCase &source = GetParam();
    const std::string data = kData.substr(0, 3000);
    for (int32_t format : {kZlib, kDetect, kDeflate}) {
        const bool zlib = format != kDeflate;
        const std::string whole = zlib ? zlib_stream(data, 9) : raw_deflate(data, 9);
        const size_t deflateEnd = zlib ? whole.size() - 4 : whole.size();
        for (size_t cut = format == kDetect ? 2 : 0; cut < whole.size(); ++cut) {
            SCOPED_TRACE("format " + std::to_string(format) + " cut at " + std::to_string(cut));
            Opened r(host, source, whole.substr(0, cut), format);
            const int32_t atOpen = r.object.call<int32_t>(kLastError);
            if (format == kZlib && cut < 2) {
                EXPECT_EQ(atOpen, kDataError);
                EXPECT_TRUE(r.object.call<bool>(kEOF));
                continue;
            }
            EXPECT_EQ(atOpen, 0);
            const std::string got = read_through(r.object, 1000);
            EXPECT_TRUE(got == data.substr(0, got.size()));
            EXPECT_EQ(r.object.call<int32_t>(kLastError), cut < deflateEnd ? kCutShort : kDataError);
            EXPECT_TRUE(r.object.call<bool>(kEOF));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, FormatReading, ::testing::ValuesIn(kSources),
                         [](const ::testing::TestParamInfo<SourceCase> &info) { return std::string(info.param.name); });

// ---- zlib's checks ---------------------------------------------------------------------

// Each fault of the header is -3 right after the constructor, over a file and a
// reader object; an Adler-32 that does not match is -3 at the end of the data.
TEST_F(ZStreamFormats, ZlibHeaderAndTrailerFaults)
{
    const std::string good = zlib_stream(kData.substr(0, 5000));
    std::string method = good, window = good, checkBits = good, dictionary = good;
    method[0] = 0x79;
    method[1] = static_cast<char>(0xdb); // a valid check, method 9
    window[0] = static_cast<char>(0x88);
    window[1] = 0x1c; // a window of 64 KiB
    checkBits[1] = static_cast<char>(0x9d);
    dictionary[1] = static_cast<char>(0xbb); // FDICT with valid check bits
    const std::string dictionaryId = dictionary.substr(0, 2) + std::string("\x01\x02\x03\x04", 4) + good.substr(2);
    for (const std::string &bad :
         {method, window, checkBits, dictionary, dictionaryId, std::string(), good.substr(0, 1)}) {
        for (Over over : {Over::File, Over::Channel}) {
            StreamInput in(host, over, bad);
            Object r = in.zstream_reader(host, kZlib);
            EXPECT_EQ(r.call<int32_t>(kLastError), kDataError) << bad.size();
            EXPECT_TRUE(r.call<bool>(kEOF));
            EXPECT_EQ(r.call<String>(kRead, 100).str(), "");
            EXPECT_EQ(r.call<int32_t>(kLastError), kDataError);
        }
    }
    std::string badAdler = good;
    badAdler[badAdler.size() - 1] ^= 1;
    for (Over over : {Over::File, Over::Channel}) {
        StreamInput in(host, over, badAdler);
        Object r = in.zstream_reader(host, kZlib);
        EXPECT_EQ(r.call<int32_t>(kLastError), 0);
        EXPECT_TRUE(read_through(r) == kData.substr(0, 5000));
        EXPECT_EQ(r.call<int32_t>(kLastError), kDataError);
        EXPECT_TRUE(r.call<bool>(kEOF));
    }
}

// ---- detection ---------------------------------------------------------------------------

// Every two printable bytes that pass zlib's header check with FDICT clear.
std::vector<std::string> zlib_looking_openings()
{
    std::vector<std::string> found;
    for (int a = 0x20; a < 0x7f; ++a)
        for (int b = 0x20; b < 0x7f; ++b)
            if ((a & 0x0f) == 8 && (a >> 4) <= 7 && (a * 256 + b) % 31 == 0 && (b & 0x20) == 0)
                found.push_back({static_cast<char>(a), static_cast<char>(b)});
    return found;
}

TEST_F(ZStreamFormats, DetectionTellsGzipZlibAndText)
{
    struct Case {
        std::string name, input, data;
        int32_t format;
        bool passThrough;
    };
    const std::string small = kData.substr(0, 9000);
    std::string corrupt = zlib_stream(small, 0); // stored: the block header's lengths broken
    corrupt[5] ^= 0x40;
    std::vector<Case> cases = {
        {"gzip", gzip_member(small) + gzip_member("more"), small + "more", kGzip, false},
        {"zlib", zlib_stream(small), small, kZlib, false},
        {"text", small, small, kGzip, true},
        {"empty", "", "", kGzip, false},
        {"one byte", "x", "x", kGzip, true},
        {"corrupt zlib", corrupt, corrupt, kGzip, true},
    };
    for (const std::string &opening : zlib_looking_openings())
        cases.push_back({"text opening " + opening, opening + small, opening + small, kGzip, true});
    EXPECT_GT(cases.size(), 10u);
    for (const Case &c : cases) {
        for (const SourceCase &source : kSources) {
            SCOPED_TRACE(c.name + " over " + source.name);
            Opened r(host, source, c.input, kDetect);
            EXPECT_EQ(r.object.get<int32_t>("Format"), c.format);
            EXPECT_EQ(r.object.get<bool>("PassThrough"), c.passThrough);
            EXPECT_TRUE(read_through(r.object, 3000) == c.data);
            EXPECT_EQ(r.object.call<int32_t>(kLastError), 0);
            EXPECT_EQ(figure(r.object, "CRC"), crc_of(c.data));
        }
    }
}

// A single byte, which detection reads to the input's end, is still delivered by a
// loop that reads while EOF is false.
TEST_F(ZStreamFormats, DetectionLeavesAOneByteInputToBeRead)
{
    for (const SourceCase &source : kSources) {
        SCOPED_TRACE(source.name);
        Opened r(host, source, "x", kDetect);
        EXPECT_FALSE(r.object.call<bool>(kEOF));
        EXPECT_EQ(read_to_eof(r.object), "x");
        EXPECT_EQ(r.object.call<int32_t>(kLastError), 0);
        EXPECT_EQ(figure(r.object, "CRC"), crc_of("x"));
    }
}

// The trial stops at 16 KiB: a stored block longer than that is taken for zlib
// before its end; a zlib stream cut inside its first block is zlib, then -5.
TEST_F(ZStreamFormats, DetectionTrialEndsWithTheInputOrAtSixteenKiB)
{
    const std::string big = sample_random(40000);
    const std::string stored = zlib_stream(big, 0);
    const std::string cut = zlib_stream(kData, 9).substr(0, 200);
    for (const SourceCase &source : kSources) {
        SCOPED_TRACE(source.name);
        Opened whole(host, source, stored, kDetect);
        EXPECT_EQ(whole.object.get<int32_t>("Format"), kZlib);
        EXPECT_TRUE(read_through(whole.object) == big);
        Opened shortened(host, source, cut, kDetect);
        EXPECT_EQ(shortened.object.get<int32_t>("Format"), kZlib);
        EXPECT_EQ(shortened.object.call<int32_t>(kLastError), 0);
        read_through(shortened.object);
        EXPECT_EQ(shortened.object.call<int32_t>(kLastError), kCutShort);
    }
}

// ---- the running CRC-32 and the compressed size ----------------------------------------

// CRC covers every byte up to the position, whatever reads and seeks led there,
// for gzip members followed by text passed through, for text alone and for zlib;
// CompressedSize grows with reading and never passes the input's length.
TEST_F(ZStreamFormats, CrcFollowsThePositionThroughReadsAndSeeks)
{
    const std::string text = sample_text(30000);
    struct Case {
        const char *name;
        std::string input, data;
        int32_t format;
    };
    const Case cases[] = {
        {"gzip then text", gzip_member(kData.substr(0, 20000)) + gzip_member(kData.substr(20000)) + text, kData + text,
         kDetect},
        {"text", text, text, kGzip},
        {"zlib", zlib_stream(kData), kData, kZlib},
        {"bare deflate", raw_deflate(kData), kData, kDeflate},
    };
    for (const Case &c : cases) {
        for (Over over : {Over::File, Over::Channel}) {
            SCOPED_TRACE(std::string(c.name) + (over == Over::File ? " over a file" : " over a reader"));
            StreamInput in(host, over, c.input);
            Object r = in.zstream_reader(host, c.format);
            EXPECT_EQ(figure(r, "CRC"), 0u);
            uint32_t used = 0;
            for (int32_t step : {1, 700, 16384, 5, 20000}) {
                r.call<String>(kRead, step);
                const auto at = static_cast<size_t>(r.get<int32_t>("Position"));
                EXPECT_EQ(figure(r, "CRC"), crc_of(c.data.substr(0, at)));
                EXPECT_GE(figure(r, "CompressedSize"), used);
                used = figure(r, "CompressedSize");
                EXPECT_LE(used, c.input.size());
                // Text passed through from a reader object cannot move: the seek is refused.
                // From a file it moves past the end, where there are no bytes to add.
                r.call(kSeek, 1000, true);
                const auto sought = static_cast<size_t>(r.get<int32_t>("Position"));
                EXPECT_EQ(figure(r, "CRC"), crc_of(c.data.substr(0, sought))) << "after a forward seek";
            }
            if (over == Over::File) {
                r.call(kSeek, 10, false);
                EXPECT_EQ(r.call<int32_t>(kLastError), 0);
                EXPECT_EQ(figure(r, "CRC"), crc_of(c.data.substr(0, 10))) << "after a backward seek";
                EXPECT_EQ(r.call<String>(kRead, 20).str(), c.data.substr(10, 20));
            }
        }
    }
}

// Passed through from a file, a seek past the end leaves the CRC of every byte.
TEST_F(ZStreamFormats, CrcOfTextSoughtPastItsEnd)
{
    StreamInput in(host, Over::File, "short text");
    Object r = in.zstream_reader(host, kDetect);
    r.call(kSeek, 100, false);
    EXPECT_EQ(r.call<int32_t>(kLastError), 0);
    EXPECT_EQ(r.get<int32_t>("Position"), 100);
    EXPECT_EQ(figure(r, "CRC"), crc_of("short text"));
    EXPECT_EQ(r.call<String>(kRead, 10).str(), "");
    EXPECT_TRUE(r.call<bool>(kEOF));
    r.call(kSeek, 2, false);
    EXPECT_EQ(r.call<String>(kRead, 3).str(), "ort");
    EXPECT_EQ(figure(r, "CRC"), crc_of("short"));
}

// A zlib file rewound and read again gives the same data and figures.
TEST_F(ZStreamFormats, ZlibFileRewindsAndReadsAgain)
{
    const std::string zlib = zlib_stream(kData);
    StreamInput in(host, Over::File, zlib + "after");
    Object r = in.zstream_reader(host, kZlib);
    EXPECT_TRUE(read_through(r) == kData);
    r.call(kSeek, 0, false);
    EXPECT_EQ(r.call<int32_t>(kLastError), 0);
    EXPECT_FALSE(r.call<bool>(kEOF));
    EXPECT_EQ(figure(r, "CompressedSize"), 2u) << "the header stays consumed";
    EXPECT_TRUE(read_through(r) == kData);
    EXPECT_EQ(figure(r, "CompressedSize"), zlib.size());
    EXPECT_EQ(figure(r, "CRC"), crc_of(kData));
}

// On ZStream opened for writing, CRC and CompressedSize are the writer's.
TEST_F(ZStreamFormats, ZStreamWritingAnswersTheWritersFigures)
{
    WritingObject w(host, Sink::ZStreamOverWriter, kZlib);
    w.object().call(kWrite, host.string(kData));
    EXPECT_EQ(w.object().get<int32_t>("Format"), kZlib);
    EXPECT_EQ(figure(w.object(), "CRC"), crc_of(kData));
    w.object().call("Close");
    EXPECT_EQ(figure(w.object(), "CompressedSize") + 6, w.held().size());
    std::string back;
    EXPECT_TRUE(raw_inflate(bare_of(w.held()), &back) && back == kData);
}

// ---- refused formats ---------------------------------------------------------------------

// A format the direction does not take leaves the object Failed with -2 and opens
// nothing: an existing file keeps its bytes, a missing one is not made, a writer
// object gets nothing.
TEST_F(ZStreamFormats, RefusedFormatsOpenNothing)
{
    TempPath existing(".zz");
    write_file(existing.str(), "keep me");
    TempPath missing(".zz");
    for (int32_t format : {-1, 3, 4, INT32_MIN}) {
        SCOPED_TRACE(format);
        for (const std::string &path : {existing.str(), missing.str()}) {
            Object w = host.create("ZStreamWriter", kWriterToFileInFormat, host.folder_item(path), format);
            EXPECT_EQ(w.call<int32_t>(kLastError), kRefused);
            EXPECT_EQ(w.get<int32_t>("Format"), -1);
            EXPECT_EQ(figure(w, "CRC"), 0u);
            w.call(kWrite, host.string("x"));
            w.call("Close");
            Object z = host.create("ZStream", kOverFileInFormat, host.folder_item(path), true, format);
            EXPECT_EQ(z.call<int32_t>(kLastError), kRefused);
        }
        EXPECT_EQ(read_file(existing.str()), "keep me");
        EXPECT_FALSE(std::filesystem::exists(missing.str()));
        WritingObject channel(host, Sink::WriterObject, format);
        WritingObject binary(host, Sink::FramedBinaryStream, format);
        WritingObject zstream(host, Sink::ZStreamOverWriter, format);
        for (const WritingObject *o : {&channel, &binary, &zstream}) {
            EXPECT_EQ(o->object().call<int32_t>(kLastError), kRefused);
            o->object().call(kWrite, host.string("x"));
            o->object().call("Close");
            EXPECT_EQ(o->held(), "");
        }
    }
    for (int32_t format : {-1, 4, 100}) {
        SCOPED_TRACE(format);
        for (const SourceCase &source : kSources) {
            Opened r(host, source, zlib_stream("data"), format);
            EXPECT_EQ(r.object.call<int32_t>(kLastError), kRefused);
            EXPECT_EQ(r.object.get<int32_t>("Format"), -1);
            EXPECT_EQ(figure(r.object, "CRC"), 0u);
            EXPECT_EQ(figure(r.object, "CompressedSize"), 0u);
            EXPECT_TRUE(r.object.call<bool>(kEOF)) << "Failed, as a failed open";
            EXPECT_EQ(r.object.call<String>(kRead, 10).str(), "");
            if (source.over == Over::Channel) {
                EXPECT_EQ(r.input.channel()->position, 0u) << "the reader was not read";
            }
        }
    }
}

// The format constructors with format 0 behave as those without it.
TEST_F(ZStreamFormats, FormatZeroIsGzip)
{
    const std::string input = gzip_member(kData) + "trailing text";
    for (const SourceCase &source : kSources) {
        SCOPED_TRACE(source.name);
        Opened r(host, source, input, kGzip);
        EXPECT_EQ(r.object.get<int32_t>("Format"), kGzip);
        EXPECT_TRUE(read_through(r.object) == kData + "trailing text");
        EXPECT_EQ(r.object.call<int32_t>(kLastError), 0);
        EXPECT_EQ(figure(r.object, "CompressedSize"), input.size());
    }
    WritingObject w(host, Sink::WriterObject, kGzip);
    w.object().call(kWrite, host.string(kData));
    w.object().call("Close");
    std::string back;
    EXPECT_TRUE(gunzip_members(w.held(), &back) && back == kData);
}

// ---- python3's zlib module ----------------------------------------------------------------

// What python3 compresses with wbits 15 and -15 reads back as format 1 (and
// detected) and 2.
TEST_F(ZStreamFormats, ReadsWhatPythonMakes)
{
    if (!have_program("python3"))
        GTEST_SKIP() << "python3 is not available here (a Linux program, not run under Wine)";
    TempPath plain(".txt"), zlibFile(".zz"), bareFile(".deflate");
    write_file(plain.str(), kData);
    const std::string script =
        "import sys, zlib\n"
        "data = open(sys.argv[1], 'rb').read()\n"
        "for wbits, out in ((15, sys.argv[2]), (-15, sys.argv[3])):\n"
        "    c = zlib.compressobj(9, zlib.DEFLATED, wbits)\n"
        "    open(out, 'wb').write(c.compress(data[:1000]) + c.flush(zlib.Z_SYNC_FLUSH) + c.compress(data[1000:]) + "
        "c.flush())\n";
    TempPath program(".py");
    write_file(program.str(), script);
    ASSERT_EQ(std::system(("python3 '" + program.str() + "' '" + plain.str() + "' '" + zlibFile.str() + "' '" +
                           bareFile.str() + "'")
                              .c_str()),
              0);
    for (int32_t format : {kZlib, kDetect, kDeflate}) {
        SCOPED_TRACE(format);
        const std::string &path = format == kDeflate ? bareFile.str() : zlibFile.str();
        Object r = host.create("ZStreamReader", kReaderFromFileInFormat, host.folder_item(path), format);
        EXPECT_TRUE(read_through(r) == kData);
        EXPECT_EQ(r.call<int32_t>(kLastError), 0);
        EXPECT_EQ(figure(r, "CompressedSize"), read_file(path).size());
    }
}

} // namespace
