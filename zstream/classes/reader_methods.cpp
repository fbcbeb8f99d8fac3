// ZStreamReader's block methods: reading into the buffer and handing blocks on to
// a bound block writer.
#include "host_services.h"
#include "zstream_data.h"

PluginInteger zs_read_block(HostObject object)
{
    ZStreamData *z = zs_data(object);
    if (z->stream == nullptr)
        return Z_STREAM_ERROR;
    const int32_t n = cs_read(z->stream, z->bufferData, static_cast<uint32_t>(z->bufferSize));
    z->lastError = zs_read_status(z->stream, n);
    return n;
}

void zs_bind(HostObject object, HostObject writer)
{
    ZStreamData *z = zs_data(object);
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
// which carries data only when it is this object's buffer too.
void zs_process_bound_block(HostObject object)
{
    const PluginInteger n = zs_read_block(object);
    ZStreamData *z = zs_data(object);
    z->boundWriteBlock(z->boundWriter, n);
}
