// A stream object's life: the class entries, the open step and the buffer.
#include "host_services.h"
#include "zstream_data.h"

void zs_ignore_block(HostObject, PluginInteger) {}

void zs_init(HostObject object)
{
    ZStreamData *z = zs_data(object);
    z->buffer = nullptr;
    z->boundWriteBlock = zs_ignore_block;
    z->closedUncompressedSize = 0;
    z->closedCompressedSize = 0;
    z->closedCRC = 0;
}

void zs_destroy(HostObject object)
{
    zs_close(object); // finishes an open writer while its channel object is still held
    ZStreamData *z = zs_data(object);
    REALUnlockObject(z->writer);
    REALUnlockObject(z->reader);
    REALUnlockObject(z->buffer);
    REALUnlockObject(z->boundWriter);
}

// The buffer's data and size are fetched once, here; the block methods use them.
// A host that could not make a block, or answers no bytes or no proper size for
// it, leaves the object with nothing to transfer: size 0.
void zs_set_buffer(HostObject object, PluginWord, HostObject value)
{
    ZStreamData *z = zs_data(object);
    if (zs_refused_within(z))
        return;
    REALUnlockObject(z->buffer);
    if (value != nullptr)
        REALLockObject(value);
    else
        value = newMemoryBlock(kDefaultBufferSize); // held by the reference it comes with
    z->buffer = value;
    auto *data = value ? static_cast<unsigned char *>(memoryBlockGetPtr(value)) : nullptr;
    const PluginInteger size = value ? memoryBlockGetSize(value) : 0;
    const bool usable = data != nullptr && size > 0;
    z->bufferData = usable ? data : nullptr;
    z->bufferSize = usable ? size : 0;
}

HostObject zs_buffer(HostObject object)
{
    ZStreamData *z = zs_data(object);
    REALLockObject(z->buffer);
    return z->buffer;
}

static PluginRoutine write_routine(HostObject writer, const char *writerInterface, WriteLookup lookup)
{
    if (lookup == WriteLookup::ByMethod)
        return REALLoadObjectMethod(writer, kMethodWriteString);
    return GetInterfaceRoutine(writer, writerInterface, kRoutineWrite);
}

void zs_open(HostObject object, HostObject folderItem, bool write, HostObject writer, HostObject reader,
             const char *readerInterface, const char *writerInterface, HostObject buffer, WriteLookup writeLookup,
             int32_t format)
{
    ZStreamData *z = zs_data(object);
    if (zs_refused_within(z))
        return;
    // A constructor called again first ends what the one before opened: Close, then
    // the channel objects it held and its closed figures go.
    zs_close(object);
    REALUnlockObject(z->writer);
    REALUnlockObject(z->reader);
    z->writer = nullptr;
    z->reader = nullptr;
    z->closedUncompressedSize = 0;
    z->closedCompressedSize = 0;
    z->closedCRC = 0;

    zs_set_buffer(object, 0, buffer);
    z->lastError = 0;

    // Only a stream without a channel object for its direction goes to a file.
    const bool needsPath = write ? writer == nullptr : reader == nullptr;
    HostString path = needsPath ? REALpathFromFolderItem(folderItem) : nullptr;
    z->writeMode = write;

    PluginRoutine writeRoutine = nullptr;
    if (writer != nullptr) {
        writeRoutine = write_routine(writer, writerInterface, writeLookup);
        REALLockObject(writer);
    }
    z->reader = reader;
    z->writer = writer;
    REALLockObject(reader);
    if (!cs_format_allowed(format, write)) {
        z->lastError = Z_STREAM_ERROR; // nothing opened: no file made or cut, no byte written
    } else {
        // The engine refuses a writer without a Write routine: the open then fails.
        z->stream = cs_open(hs_text(path), write ? "wb" : "rb", writer, reader, readerInterface, writeRoutine,
                            static_cast<CsFormat>(format));
        // A failure the header check met at open shows at once, as a read would show it.
        z->lastError = z->stream == nullptr ? 1 : zs_read_status(z->stream, 0);
    }
    REALUnlockString(path);
}
