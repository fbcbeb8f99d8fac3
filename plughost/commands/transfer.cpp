#include "transfer.h"

#include <algorithm>
#include <cerrno>

#include "channels.h"
#include "common/file_channels.h"
#include "common/messages.h"
#include "common/progress.h"

namespace command {

namespace {

// Block size of every transfer between the commands and the stream objects.
constexpr int32_t kBlockSize = 64 * 1024;

constexpr const char *kLastError = "LastError() as Integer";

// A stream object's LastError in words, for failures that are not the system's.
std::string class_reason(int32_t lastError)
{
    switch (lastError) {
    case 1: return "the stream could not be opened or written";
    case -1: return "the data could not be read or written";
    case -2: return "the stream is in an inconsistent state";
    case -3: return "invalid compressed data";
    case -4: return "not enough memory";
    case -5: return "unexpected end of file";
    default: return "stream failure (error " + std::to_string(lastError) + ")";
    }
}

unsigned char *block_bytes(const plughost::Object &block) { return block.as<plughost::MemoryBlock>()->bytes.data(); }

// The writer for `sink`: a gzip stream over a writer channel, a zlib stream over
// one, or bare deflate over a BinaryStream.
plughost::Object open_writer(const plughost::Object &sink, const plughost::Object &block, Format format)
{
    plughost::Host &host = plughost::host();
    if (format == Format::Gzip)
        return host.create("ZStreamWriter", "Constructor(writer as IBinaryStreamWriter,buffer as MemoryBlock)", sink,
                           block);
    plughost::Object writer = format == Format::Zlib
                                  ? host.create("ZStreamWriter",
                                                "Constructor(writer as IBinaryStreamWriter,format as Integer)", sink,
                                                static_cast<int32_t>(format))
                                  : host.create("ZStreamWriter",
                                                "Constructor(writer as BinaryStream,includeGZHeader as Boolean)", sink,
                                                false);
    writer.set("Buffer", block);
    return writer;
}

// Reports a writer's failure: the system's reason when the channel saw one.
void report_write_failure(const OutputChannel &channel, int32_t lastError, const std::string &outName)
{
    report(outName, channel.failed ? system_reason(channel.error) : class_reason(lastError));
}

// Whether a byte is left to read (which is then taken).
bool more_input(InputFile &in)
{
    unsigned char byte;
    return in.read(&byte, 1) != 0;
}

} // namespace

uint64_t framing_of(Format format)
{
    switch (format) {
    case Format::Gzip: return 18;
    case Format::Zlib: return 6;
    case Format::Deflate: return 0;
    }
    return 0;
}

bool compress(InputFile &in, uint64_t inputSize, FILE *out, const std::string &outName, Format format, int level,
              Transfer &transfer)
{
    transfer.framing = framing_of(format);
    plughost::Host &host = plughost::host();
    plughost::Object block = host.memory_block(kBlockSize);
    unsigned char *bytes = block_bytes(block);
    size_t n = in.read(bytes, kBlockSize);
    if (n == 0 && in.error() != 0) {
        report(in.name(), system_reason(in.error()));
        transfer.inputFailed = true;
        return false;
    }
    plughost::Object sink = host.make<OutputChannel>(out);
    OutputChannel &channel = *sink.as<OutputChannel>();
    plughost::Object writer = open_writer(sink, block, format);
    int32_t opened = writer.call<int32_t>(kLastError);
    if (opened == 0) {
        writer.set("Level", static_cast<int32_t>(level));
        opened = writer.call<int32_t>(kLastError);
    }
    if (opened != 0) {
        report_write_failure(channel, opened, outName);
        return false;
    }
    Progress progress(in.name(), inputSize, 64ull << 20);
    for (; n > 0; n = in.read(bytes, kBlockSize)) {
        writer.call("WriteBlock(count as Integer)", static_cast<int32_t>(n));
        if (int32_t error = writer.call<int32_t>(kLastError)) {
            report_write_failure(channel, error, outName);
            return false;
        }
        transfer.in += n;
        progress.advance(transfer.in, inputSize);
    }
    if (in.error() != 0) {
        report(in.name(), system_reason(in.error()));
        transfer.inputFailed = true;
        // The writer closes itself when released: what it would write now (the
        // rest of the data and the trailer) must not make the cut data look whole.
        channel.failed = true;
        return false;
    }
    writer.call("Close");
    const int32_t error = writer.call<int32_t>(kLastError);
    if (error != 0 || channel.failed) {
        report_write_failure(channel, error, outName);
        return false;
    }
    transfer.out = channel.written;
    return true;
}

struct Decompression::Reader {
    InputFile *in;
    plughost::Object block;
    plughost::Object source;
    plughost::Object reader;
};

Decompression::Decompression(InputFile &in, std::string taken, Format format) : reader_(new Reader), format_(format)
{
    plughost::Host &host = plughost::host();
    reader_->in = &in;
    reader_->block = host.memory_block(kBlockSize);
    reader_->source = host.make<InputChannel>(in, std::move(taken));
    if (format == Format::Gzip) {
        reader_->reader = host.create("ZStreamReader",
                                      "Constructor(reader as IBinaryStreamReader,buffer as MemoryBlock)",
                                      reader_->source, reader_->block);
        return;
    }
    reader_->reader = host.create("ZStreamReader", "Constructor(reader as IBinaryStreamReader,format as Integer)",
                                  reader_->source, static_cast<int32_t>(format));
    reader_->reader.set("Buffer", reader_->block);
}

Decompression::~Decompression() = default;

StoredHeader Decompression::header() const
{
    const plughost::Object &reader = reader_->reader;
    // The time is the header's unsigned field in the Integer's 32 bits.
    return {reader.get<plughost::String>("Name").str(), static_cast<uint32_t>(reader.get<int32_t>("ModificationTime"))};
}

namespace {

bool all_zeros(const unsigned char *bytes, int32_t n)
{
    return std::all_of(bytes, bytes + n, [](unsigned char c) { return c == 0; });
}

} // namespace

// The reader stops at the end of a member that bytes other than gzip follow, and
// PassThrough turns on there: every block after it holds those trailing bytes.
bool Decompression::run(const std::string &inName, uint64_t inputSize, FILE *out, const std::string &outName,
                        bool keepTrailing, Transfer &transfer)
{
    const plughost::Object &reader = reader_->reader;
    const InputChannel &channel = *reader_->source.as<InputChannel>();
    transfer.framing = framing_of(format_);
    Progress progress(inName, inputSize, 256ull << 20);
    const unsigned char *bytes = block_bytes(reader_->block);
    const bool gzip = !reader.get<bool>("PassThrough");
    bool trailing = false;
    for (;;) {
        const int32_t n = reader.call<int32_t>("ReadBlock() as Integer");
        const int32_t error = reader.call<int32_t>(kLastError);
        const bool dropped = trailing && !keepTrailing;
        if (dropped && n > 0 && !all_zeros(bytes, n))
            transfer.trailingGarbage = true;
        if (!dropped && n > 0 && out != nullptr &&
            fwrite(bytes, 1, static_cast<size_t>(n), out) != static_cast<size_t>(n)) {
            report(outName, system_reason(errno));
            return false;
        }
        if (error != 0 || n < 0) {
            report(inName, channel.error() != 0 ? system_reason(channel.error()) : class_reason(error));
            transfer.inputFailed = channel.error() != 0;
            return false;
        }
        if (n == 0)
            break;
        if (!dropped)
            transfer.out += static_cast<uint64_t>(n);
        progress.advance(transfer.out, 0);
        trailing = trailing || (gzip && reader.get<bool>("PassThrough"));
    }
    transfer.in = channel.delivered;
    // A zlib stream ends with its trailer: what follows is not read as data.
    const auto used = static_cast<uint32_t>(reader.get<int32_t>("CompressedSize"));
    transfer.trailingIgnored = format_ == Format::Zlib &&
                               (static_cast<uint32_t>(channel.delivered) != used || more_input(*reader_->in));
    return true;
}

} // namespace command
