// ZStreamReader's block methods: reading into the buffer and handing blocks on to
// a bound block writer.
#include "host_services.h"
#include "zstream_data.h"

// A buffer with no room could never be filled, so a loop on it would never end.
PluginInteger zs_read_block(HostObject object)
{
    ZStreamData *z = zs_data(object);
    if (zs_refused_within(z) || z->stream == nullptr)
        return Z_STREAM_ERROR;
    if (z->bufferSize == 0) {
        z->lastError = Z_STREAM_ERROR;
        return Z_STREAM_ERROR;
    }
    const int32_t n = cs_read(z->stream, z->bufferData, static_cast<uint32_t>(z->bufferSize));
    z->lastError = zs_read_status(z->stream, n);
    return n;
}

void zs_bind(HostObject object, HostObject writer)
{
    ZStreamData *z = zs_data(object);
    if (zs_refused_within(z))
        return;
    REALUnlockObject(z->boundWriter);
    z->boundWriter = writer;
    REALLockObject(writer);
    WriteBlockRoutine writeBlock = nullptr;
    if (writer != nullptr)
        writeBlock = host_routine<WriteBlockRoutine>(
            GetInterfaceRoutine(writer, kInterfaceBlockWriter, kRoutineWriteBlock));
    z->boundWriteBlock = writeBlock ? writeBlock : zs_ignore_block;
}

// Only the count crosses: the bound writer takes the bytes from its own buffer,
// which carries data only when it is this object's buffer too. LastError is the
// read's, whatever the writer called on this object meanwhile.
void zs_process_bound_block(HostObject object)
{
    ZStreamData *z = zs_data(object);
    if (zs_refused_within(z))
        return;
    const PluginInteger n = zs_read_block(object);
    const int32_t readError = z->lastError;
    CompressedStream *stream = z->stream;
    if (stream != nullptr)
        stream->inCallback = 1;
    z->boundWriteBlock(z->boundWriter, n);
    if (stream != nullptr)
        stream->inCallback = 0;
    z->lastError = readError;
}
