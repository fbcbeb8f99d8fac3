// The I/O channels: a C file, or host reader and writer objects.
#include <climits>
#include <cstring>

#include <sys/stat.h>
#if !defined(_WIN32)
#include <sys/types.h>
#endif

#include "engine_internal.h"
#include "host_services.h"

namespace {

// Error code of a reader answer the engine cannot take: one longer than asked for
// (it would overrun the destination) or of negative length.
constexpr uint16_t kUnusableAnswer = 0xffff;

} // namespace

// A failed fread is reported only by a read that delivered nothing.
uint16_t cs_file_read(CompressedStream *stream, unsigned char *destination, uint32_t *count)
{
    const size_t n = fread(destination, 1, *count, stream->file);
    *count = static_cast<uint32_t>(n);
    stream->inputOffset += n;
    if (n != 0)
        return 0;
    return ferror(stream->file) != 0 ? 1 : 0;
}

// The reader's LastError is asked after every Read; its low 16 bits are the
// channel's error code. An unusable answer delivers nothing and is an error.
uint16_t cs_object_read(CompressedStream *stream, unsigned char *destination, uint32_t *count)
{
    const PluginInteger wanted = *count > INT32_MAX ? INT32_MAX : static_cast<PluginInteger>(*count);
    stream->inCallback = 1;
    HostString answer = stream->readRoutine(stream->reader, wanted); // owned here
    uint16_t error = static_cast<uint16_t>(stream->lastErrorRoutine(stream->reader));
    stream->inCallback = 0;
    const PluginInteger n = hs_length(answer);
    if (n < 0 || n > wanted) {
        *count = 0;
        error = kUnusableAnswer;
    } else {
        memcpy(destination, hs_text(answer), static_cast<size_t>(n));
        *count = static_cast<uint32_t>(n);
        stream->inputOffset += static_cast<uint32_t>(n);
    }
    REALUnlockString(answer);
    return error;
}

int32_t cs_file_write(CompressedStream *stream, const unsigned char *bytes, uint32_t count)
{
    return static_cast<int32_t>(fwrite(bytes, 1, count, stream->file));
}

// The writer object gets one host string per block, released once it returns. A
// writer cannot report a short write; a block the host could not make a string
// of is not written, and counts as a failed write.
int32_t cs_object_write(CompressedStream *stream, const unsigned char *bytes, uint32_t count)
{
    HostString block = REALBuildString(bytes, static_cast<PluginInteger>(count)); // owned here
    if (block == nullptr && count != 0)
        return 0;
    stream->inCallback = 1;
    stream->writeRoutine(stream->writer, block);
    stream->inCallback = 0;
    REALUnlockString(block);
    return static_cast<int32_t>(count);
}

// Offsets are 64-bit on every platform, so a file can be addressed past 2 GiB
// and 4 GiB.
#if defined(_WIN32)
static int cs_move_file(FILE *file, int64_t offset) { return _fseeki64(file, offset, SEEK_SET); }
#else
static_assert(sizeof(off_t) == 8, "file offsets must be 64-bit (_FILE_OFFSET_BITS=64)");

static int cs_move_file(FILE *file, int64_t offset) { return fseeko(file, static_cast<off_t>(offset), SEEK_SET); }
#endif

// The input offset follows the file.
int32_t cs_file_seek(CompressedStream *stream, int64_t offset)
{
    if (cs_move_file(stream->file, offset) != 0)
        return -1;
    stream->inputOffset = static_cast<uint64_t>(offset);
    return 0;
}

int32_t cs_no_seek(CompressedStream *, int64_t) { return -1; }

#if defined(_WIN32)
int64_t cs_file_size(CompressedStream *stream)
{
    struct _stati64 status;
    return _fstati64(_fileno(stream->file), &status) == 0 ? status.st_size : -1;
}

bool cs_file_is_regular(CompressedStream *stream)
{
    struct _stati64 status;
    return _fstati64(_fileno(stream->file), &status) == 0 && (status.st_mode & _S_IFMT) == _S_IFREG;
}
#else
int64_t cs_file_size(CompressedStream *stream)
{
    struct stat status;
    return fstat(fileno(stream->file), &status) == 0 ? status.st_size : -1;
}

bool cs_file_is_regular(CompressedStream *stream)
{
    struct stat status;
    return fstat(fileno(stream->file), &status) == 0 && S_ISREG(status.st_mode);
}
#endif

int64_t cs_input_offset(CompressedStream *stream)
{
    return static_cast<int64_t>(stream->inputOffset - stream->zstream.avail_in);
}
