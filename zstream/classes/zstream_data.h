// The instance record shared by ZStream, ZStreamReader and ZStreamWriter, the open
// step every host-language constructor ends in, and the handlers of the three
// classes.
//
// Ownership: the record owns its CompressedStream from the open step until Close.
// It holds one host reference on each of `reader`, `writer`, `buffer` and
// `boundWriter` (nil included), given back on replacement or in zs_destroy.
// Arguments are borrowed; String and object results carry one reference for the
// host.
#pragma once

#include <stdint.h>

#include "class_registry.h"
#include "compressed_stream.h"
#include "plugin_abi.h"

struct ZStreamData {
    CompressedStream *stream;          // nil before the open step, after a failed open and after Close
    int32_t lastError;                 // what LastError() and ErrorValue report
    uint8_t writeMode;                 // opened with "wb"
    HostObject reader;                 // reader channel given to the constructor, or nil
    HostObject writer;                 // writer channel given to the constructor, or nil
    HostObject buffer;                 // the MemoryBlock for block transfer
    unsigned char *bufferData;         // the buffer's bytes, fetched when the buffer was set
    int32_t bufferSize;                // the buffer's size, fetched when the buffer was set
    HostObject boundWriter;            // the block writer bound by Bind, or nil
    WriteBlockRoutine boundWriteBlock; // its WriteBlock, zs_ignore_block when unbound
    uint32_t closedUncompressedSize;   // statistics handed out by cs_close
    uint32_t closedCompressedSize;
    uint32_t closedCRC;
};

#if INTPTR_MAX == INT32_MAX
static_assert(sizeof(ZStreamData) == 52, "ZStreamData is thirteen 32-bit fields");
#endif

extern ClassDescription zstreamClass;
extern ClassDescription zstreamReaderClass;
extern ClassDescription zstreamWriterClass;

// Every handler of the three classes finds its record through the ZStream
// description: the host gives all three classes the same instance offset.
inline ZStreamData *zs_data(HostObject object)
{
    return static_cast<ZStreamData *>(instance_data(object, &zstreamClass));
}

// Size of the MemoryBlock a stream object makes when it is given none.
constexpr PluginInteger kDefaultBufferSize = 4096;

// How the open step finds a writer's Write routine.
enum class WriteLookup { ByInterface, ByMethod };

// Class entries.
void zs_init(HostObject object);
void zs_destroy(HostObject object);

// The open step. folderItem, writer, reader and buffer are borrowed (the record
// takes references of its own); the interface names are static texts or nil.
// format is a CsFormat's number; one the direction does not take leaves the object
// Failed with LastError -2, nothing opened.
void zs_open(HostObject object, HostObject folderItem, bool write, HostObject writer, HostObject reader,
             const char *readerInterface, const char *writerInterface, HostObject buffer, WriteLookup writeLookup,
             int32_t format);

// The Buffer setter: nil installs a new default-sized MemoryBlock.
void zs_set_buffer(HostObject object, PluginWord unused, HostObject value);
void zs_ignore_block(HostObject object, PluginInteger count);

// Shared methods and properties.
void zs_write(HostObject object, HostString data);
HostString zs_read(HostObject object, PluginInteger count);
void zs_close(HostObject object);
void zs_seek(HostObject object, PluginInteger offset, PluginBoolean relative);
PluginInteger zs_last_error(HostObject object);
PluginBoolean zs_eof(HostObject object);
PluginInteger zs_position(HostObject object);
HostObject zs_buffer(HostObject object);

// What a read leaves in lastError: the stream's status, the end of the data
// counting as no error. A read the engine refuses outright (a stream opened for
// writing) reports Z_STREAM_ERROR rather than the untouched status.
inline int32_t zs_read_status(const CompressedStream *stream, int32_t delivered)
{
    if (delivered == Z_STREAM_ERROR)
        return Z_STREAM_ERROR;
    return stream->status == Z_STREAM_END ? Z_OK : stream->status;
}

// While the stream is inside one of its channel routines or its bound writer's
// WriteBlock, a call on the object from within would pull the stream from under
// the call that is running: it does nothing but set LastError -2, and this answers
// true. The outer call then sets LastError as it would have.
inline bool zs_refused_within(ZStreamData *z)
{
    if (z->stream == nullptr || z->stream->inCallback == 0)
        return false;
    z->lastError = Z_STREAM_ERROR;
    return true;
}

// Reading by lines (ZStreamReader and ZStream); GetNext is ReadLine.
HostString zs_read_line(HostObject object);
PluginBoolean zs_has_next(HostObject object);

// Block reading and binding (ZStreamReader).
PluginInteger zs_read_block(HostObject object);
void zs_bind(HostObject object, HostObject writer);
void zs_process_bound_block(HostObject object);

// Block writing and statistics (ZStreamWriter; CRC and CompressedSize on every
// class, with the figures of the direction opened).
void zs_write_block(HostObject object, PluginInteger count);
PluginInteger zs_crc(HostObject object);
PluginInteger zs_compressed_size(HostObject object);
PluginInteger zs_uncompressed_size(HostObject object);
// The format read or written, -1 without a stream.
PluginInteger zs_format(HostObject object);

// Flushing and the compression level (ZStreamWriter and ZStream).
void zs_flush(HostObject object);
PluginInteger zs_level(HostObject object);
void zs_set_level(HostObject object, PluginWord unused, PluginInteger value);

// The input as read (ZStreamReader and ZStream): passed through or not, and the
// fields of the most recent gzip header. The strings carry one reference for the host.
PluginBoolean zs_pass_through(HostObject object);
HostString zs_name(HostObject object);
HostString zs_comment(HostObject object);
PluginInteger zs_modification_time(HostObject object);

// The index of access points (ZStreamReader and ZStream).
PluginInteger zs_index_spacing(HostObject object);
void zs_set_index_spacing(HostObject object, PluginWord unused, PluginInteger value);
void zs_build_index(HostObject object);
void zs_save_index(HostObject object, HostObject f);
void zs_load_index(HostObject object, HostObject f);
