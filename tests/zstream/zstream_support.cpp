/*
 * Opens the plug-in's stream objects over files, scripted channels and BinaryStreams for the
 * tests, and gets at the bytes on the far side. A StreamInput puts compressed bytes in place and
 * then builds readers over them. A WritingObject creates sink and stream together, and its kind of
 * sink later decides where the written bytes are found and how they are decoded. The reading loops
 * are capped, so a stream that never ends cannot hang a test.
 */
#include "zstream_support.h"

#include <cstdlib>
#include <filesystem>

#include "files.h"

namespace fs = std::filesystem;
using namespace plughost;

namespace {

// The size of a gzip header without optional fields.
constexpr size_t kHeaderSize = 10;
// CRC-32 and uncompressed length, four bytes each.
constexpr size_t kTrailerSize = 8;

} // namespace

void ZStreamTest::SetUp()
{
    HostTest::SetUp();
    load_plugin_once("KpZStream");
}

// A short piece does not end the loop, only nil or an empty string does. So 40000 bytes in pieces
// of 7000 take seven reads: five full, one of 5000 and an empty one, which counts towards `rounds`
// too.
std::string read_all(const Object &stream, int32_t piece, int rounds)
{
    std::string out;
    for (int round = 0; round < rounds; ++round) {
        String s = stream.call<String>(kRead, piece);
        if (s.is_nil() || s.view().empty())
            return out;
        out += s.view();
    }
    // This marks the test as failed without stopping it, so the caller still gets what was read.
    ADD_FAILURE() << "Read still delivers after " << rounds << " reads";
    return out;
}

// EOF is asked before each Read, so a stream already at its end is not read at all. Reaching the
// cap returns what has been collected and, unlike read_all, records no failure.
std::string read_to_eof(const Object &stream, int32_t piece)
{
    std::string out;
    for (int round = 0; round < kMaxRounds && !stream.call<bool>(kEOF); ++round)
        out += stream.call<String>(kRead, piece).str();
    return out;
}

// `n` must lie between 0 and the size of the Buffer.
std::string buffer_bytes(const Object &stream, int32_t n)
{
    Object buffer = stream.get<Object>("Buffer");
    return std::string(reinterpret_cast<const char *>(buffer.as<MemoryBlock>()->bytes.data()), static_cast<size_t>(n));
}

TempPath::TempPath(const std::string &suffix) { path_ = unique_temp_path("kp-zstream") + suffix; }

TempPath::~TempPath()
{
    // The overload with an error code does not throw, as a destructor requires, and a file that
    // was never created is no error to it.
    std::error_code ignored;
    fs::remove(path_, ignored);
}

// Just one of item_ and channel_ gets set, and the other methods tell the two kinds of input apart
// by whether channel_ is nil.
StreamInput::StreamInput(Host &host, Over over, const std::string &bytes)
{
    if (over == Over::File) {
        write_file(path_.str(), bytes);
        item_ = host.folder_item(path_.str());
    } else {
        channel_ = host.make<ScriptedReader>(bytes);
    }
}

// The item names a file that the caller looks after: nothing is written to it, and only the unused
// path_ is removed at the end.
StreamInput::StreamInput(Object item) : item_(std::move(item)) {}

ScriptedReader *StreamInput::channel() const { return channel_.is_nil() ? nullptr : channel_.as<ScriptedReader>(); }

Object StreamInput::zstream_reader(Host &host, const Object &buffer) const
{
    // A nil buffer selects the constructors without that parameter, so the reader is left to
    // provide its own.
    if (buffer.is_nil())
        return channel_.is_nil() ? host.create("ZStreamReader", kReaderFromFile, item_)
                                 : host.create("ZStreamReader", kReaderFromChannel, channel_);
    return channel_.is_nil() ? host.create("ZStreamReader", kReaderFromFileWithBuffer, item_, buffer)
                             : host.create("ZStreamReader", kReaderFromChannelWithBuffer, channel_, buffer);
}

Object StreamInput::zstream(Host &host) const
{
    // Here false means reading. A channel goes into the reader's place, with nil for the writer.
    return channel_.is_nil() ? host.create("ZStream", kOverFile, item_, false)
                             : host.create("ZStream", kOverChannels, false, kNilObject, channel_);
}

const std::vector<SinkCase> kEverySink = {
    {"File", Sink::File},
    {"WriterObject", Sink::WriterObject},
    {"FramedBinaryStream", Sink::FramedBinaryStream},
    {"BareBinaryStream", Sink::BareBinaryStream},
    {"ZStreamOverFile", Sink::ZStreamOverFile},
    {"ZStreamOverWriter", Sink::ZStreamOverWriter},
};

Object StreamInput::zstream_reader(Host &host, int32_t format) const
{
    return channel_.is_nil() ? host.create("ZStreamReader", kReaderFromFileInFormat, item_, format)
                             : host.create("ZStreamReader", kReaderFromChannelInFormat, channel_, format);
}

Object StreamInput::zstream(Host &host, int32_t format) const
{
    return channel_.is_nil() ? host.create("ZStream", kOverFileInFormat, item_, false, format)
                             : host.create("ZStream", kOverChannelsInFormat, false, kNilObject, channel_, format);
}

// The format alone decides the framing here, as both BinaryStream sinks open alike. Since framed()
// looks only at the sink, the caller has to pass a format that matches it.
WritingObject::WritingObject(Host &host, Sink sink, int32_t format) : sink_(sink)
{
    switch (sink) {
    case Sink::File:
        object_ = host.create("ZStreamWriter", kWriterToFileInFormat, host.folder_item(path_.str()), format);
        break;
    case Sink::WriterObject:
        target_ = host.make<ScriptedWriter>();
        object_ = host.create("ZStreamWriter", kWriterToChannelInFormat, target_, format);
        break;
    case Sink::FramedBinaryStream:
    case Sink::BareBinaryStream:
        target_ = host.make<BinaryStream>();
        object_ = host.create("ZStreamWriter", kWriterToBinaryStreamInFormat, target_, format);
        break;
    case Sink::ZStreamOverFile:
        object_ = host.create("ZStream", kOverFileInFormat, host.folder_item(path_.str()), true, format);
        break;
    case Sink::ZStreamOverWriter:
        target_ = host.make<ScriptedWriter>();
        object_ = host.create("ZStream", kOverChannelsInFormat, true, target_, Object(), format);
        break;
    }
}

// target_ keeps the sink reachable for held() after the stream has closed. For the two
// BinaryStream sinks only the last constructor argument differs: true asks for gzip framing.
WritingObject::WritingObject(Host &host, Sink sink) : sink_(sink)
{
    switch (sink) {
    case Sink::File: object_ = host.create("ZStreamWriter", kWriterToFile, host.folder_item(path_.str())); break;
    case Sink::WriterObject:
        target_ = host.make<ScriptedWriter>();
        object_ = host.create("ZStreamWriter", kWriterToChannel, target_);
        break;
    case Sink::FramedBinaryStream:
    case Sink::BareBinaryStream:
        target_ = host.make<BinaryStream>();
        object_ = host.create("ZStreamWriter", kWriterToBinaryStream, target_, sink == Sink::FramedBinaryStream);
        break;
    case Sink::ZStreamOverFile: object_ = host.create("ZStream", kOverFile, host.folder_item(path_.str()), true); break;
    case Sink::ZStreamOverWriter:
        target_ = host.make<ScriptedWriter>();
        object_ = host.create("ZStream", kOverChannels, true, target_, Object());
        break;
    }
}

// Answers what has reached the sink so far; before Close that can be less than what was written,
// as the compressor holds data back.
std::string WritingObject::held() const
{
    switch (sink_) {
    case Sink::File:
    case Sink::ZStreamOverFile: return read_file(path_.str());
    case Sink::WriterObject:
    case Sink::ZStreamOverWriter: return target_.as<ScriptedWriter>()->data;
    case Sink::FramedBinaryStream:
    case Sink::BareBinaryStream: return target_.as<BinaryStream>()->data;
    }
    // Every enumerator returns above; this only satisfies the compiler about the end of the
    // function.
    return {};
}

// A closed, framed sink of 118 bytes yields the 100 after the header and before the trailer.
// `closed` must match the stream's state: true on an open stream would cut 8 bytes off the deflate
// data.
std::string WritingObject::deflate_data(bool closed) const
{
    std::string bytes = held();
    if (!framed())
        return bytes;
    EXPECT_GE(bytes.size(), kHeaderSize + (closed ? kTrailerSize : 0));
    return bytes.substr(kHeaderSize, bytes.size() - kHeaderSize - (closed ? kTrailerSize : 0));
}

// Bare deflate data has no members, so `members` is left untouched for it.
bool WritingObject::inflate_held(std::string *data, int *members) const
{
    return framed() ? gunzip_members(held(), data, members) : raw_inflate(held(), data);
}

bool have_program(const char *program)
{
#if defined(_WIN32)
    (void)program;
    // Checks that depend on an external program are skipped on Windows.
    return false;
#else
    // The shell's `command -v` exits with 0 only when it finds the program; what it prints is
    // thrown away.
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
#endif
}
