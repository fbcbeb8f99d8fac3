// Opening and destroying a stream: the mode scan, the zlib state, the channels.
#include <cstdlib>

#include "engine_internal.h"
#include "index.h"
#include "host_services.h"

namespace {

constexpr int kWindowBits = -15; // raw deflate: no zlib header, no Adler-32
constexpr int kMemoryLevel = 8;
constexpr size_t kFopenModeRoom = 80; // terminating zero included

struct OpenMode {
    char mode = 0; // 'r', 'w', or none
    int level = Z_DEFAULT_COMPRESSION;
    int strategy = Z_DEFAULT_STRATEGY;
    char fopenMode[kFopenModeRoom] = {};
};

// Splits a mode text into direction, compression level, strategy and the text for
// fopen. Refuses a text whose copied characters do not fit the fopen mode.
bool cs_scan_mode(const char *text, OpenMode *open)
{
    size_t length = 0;
    for (const char *p = text;; ++p) {
        const char c = *p;
        if (c >= '0' && c <= '9') {
            open->level = c - '0';
        } else if (c == 'f') {
            open->strategy = Z_FILTERED;
        } else if (c == 'h') {
            open->strategy = Z_HUFFMAN_ONLY;
        } else {
            if (c == 'r')
                open->mode = 'r';
            else if (c == 'w' || c == 'a')
                open->mode = 'w';
            if (length == kFopenModeRoom)
                return false;
            open->fopenMode[length++] = c;
            if (c == '\0')
                return true;
        }
    }
}

bool cs_init_writing(CompressedStream *stream, const OpenMode &open)
{
    const int err = deflateInit2_(&stream->zstream, open.level, Z_DEFLATED, kWindowBits, kMemoryLevel, open.strategy,
                                  ZLIB_VERSION, static_cast<int>(sizeof(z_stream)));
    stream->outputBuffer = static_cast<unsigned char *>(malloc(kBufferSize));
    stream->zstream.next_out = stream->outputBuffer;
    stream->level = open.level == Z_DEFAULT_COMPRESSION ? kDefaultLevel : open.level;
    stream->strategy = open.strategy;
    return err == Z_OK && stream->outputBuffer != nullptr;
}

bool cs_init_reading(CompressedStream *stream)
{
    stream->inputBuffer = static_cast<unsigned char *>(malloc(kBufferSize));
    stream->zstream.next_in = stream->inputBuffer;
    const int err = inflateInit2_(&stream->zstream, kWindowBits, ZLIB_VERSION, static_cast<int>(sizeof(z_stream)));
    return err == Z_OK && stream->inputBuffer != nullptr;
}

// The engine never calls a nil routine: a channel object without the routines it
// needs gives no stream.
bool cs_choose_channels(CompressedStream *stream, const char *path, const OpenMode &open, HostObject writer,
                        HostObject reader, const char *readerInterface, PluginRoutine writeRoutine)
{
    if (stream->mode == 'w' && writer != nullptr) {
        stream->writeChannel = cs_object_write;
        stream->seekChannel = cs_no_seek;
        stream->writer = writer;
        stream->writeRoutine = host_routine<WriteRoutine>(writeRoutine);
        return stream->writeRoutine != nullptr;
    }
    if (stream->mode == 'r' && reader != nullptr) {
        stream->readChannel = cs_object_read;
        stream->seekChannel = cs_no_seek;
        stream->reader = reader;
        stream->readRoutine = host_routine<ReadRoutine>(GetInterfaceRoutine(reader, readerInterface, kRoutineRead));
        stream->lastErrorRoutine = host_routine<LastErrorRoutine>(
            GetInterfaceRoutine(reader, readerInterface, kRoutineLastError));
        return stream->readRoutine != nullptr && stream->lastErrorRoutine != nullptr;
    }
    if (stream->mode == 'w')
        stream->writeChannel = cs_file_write;
    else
        stream->readChannel = cs_file_read;
    stream->seekChannel = cs_file_seek;
    stream->file = fopen(path, open.fopenMode);
    if (stream->file == nullptr)
        return false;
    // Written unbuffered: the output goes in whole blocks anyway, each reaches the
    // file when it is handed over (the header at the open), a failure shows at the
    // write that met it, and nothing held back can reach the file after a failure.
    if (stream->mode == 'w')
        setvbuf(stream->file, nullptr, _IONBF, 0);
    return true;
}

const CsFraming *cs_framing_of(CsFormat format)
{
    if (format == CsFormat::Zlib)
        return &kZlibFraming;
    return format == CsFormat::Deflate ? &kDeflateFraming : &kGzipFraming;
}

// Reading streams consume the first header at open; startOffset is the number of
// input bytes it took. Its fields are kept for a rewind. Gzip data in a regular
// file gets an index (none when there is no memory for it).
void cs_start_reading(CompressedStream *stream, CsFormat format)
{
    if (format == CsFormat::Detect)
        stream->framing = cs_detect_framing(stream);
    stream->framing->readHeader(stream);
    stream->startOffset = cs_input_offset(stream);
    stream->passThroughFromStart = stream->passThrough;
    stream->firstHeader = stream->header;
    if (stream->framing == &kGzipFraming && stream->file != nullptr && !stream->passThrough &&
        cs_file_is_regular(stream))
        stream->index = cs_index_new();
}

} // namespace

CompressedStream *cs_open(const char *path, const char *mode, HostObject writer, HostObject reader,
                          const char *readerInterface, PluginRoutine writeRoutine, CsFormat format)
{
    if (path == nullptr || mode == nullptr)
        return nullptr;
    auto *stream = static_cast<CompressedStream *>(malloc(sizeof(CompressedStream)));
    if (stream == nullptr)
        return nullptr;
    *stream = CompressedStream{}; // every pointer, routine and count empty
    stream->status = Z_OK;
    stream->framing = cs_framing_of(format);
    cs_restart_checks(stream);

    OpenMode open;
    if (!cs_scan_mode(mode, &open) || open.mode == 0 ||
        !cs_format_allowed(static_cast<int32_t>(format), open.mode == 'w')) {
        cs_destroy(stream);
        return nullptr;
    }
    stream->mode = open.mode;
    const bool ready = stream->mode == 'w' ? cs_init_writing(stream, open) : cs_init_reading(stream);
    stream->zstream.avail_out = kBufferSize;
    if (!ready || !cs_choose_channels(stream, path, open, writer, reader, readerInterface, writeRoutine)) {
        cs_destroy(stream);
        return nullptr;
    }

    if (stream->mode == 'r')
        cs_start_reading(stream, format);
    else
        stream->framing->openWriting(stream);
    return stream;
}

int32_t cs_destroy(CompressedStream *stream)
{
    if (stream == nullptr)
        return Z_STREAM_ERROR;
    int32_t result = Z_OK;
    if (stream->zstream.state != Z_NULL) // made by a successful deflateInit2_ / inflateInit2_
        result = stream->mode == 'w' ? deflateEnd(&stream->zstream) : inflateEnd(&stream->zstream);
    if (stream->file != nullptr && fclose(stream->file) != 0)
        result = Z_ERRNO;
    if (stream->status < 0)
        result = stream->status;
    cs_index_free(stream->index);
    free(stream->inputBuffer);
    free(stream->outputBuffer);
    free(stream->lineBuffer);
    free(stream->gatherBuffer);
    free(stream);
    return result;
}
