// ZStreamWriter's block writing and its statistics: live figures of the open
// stream, then the figures Close handed out.
#include "zstream_data.h"

// Counts outside the buffer are refused: negative ones (a failed ProcessBoundBlock
// passes them on) like 0, larger ones as a short write.
void zs_write_block(HostObject object, PluginInteger count)
{
    ZStreamData *z = zs_data(object);
    if (zs_refused_within(z) || z->stream == nullptr || count <= 0)
        return;
    const bool taken = count <= z->bufferSize &&
                       cs_write(z->stream, z->bufferData, static_cast<uint32_t>(count)) == count;
    z->lastError = taken ? 0 : 1;
}

PluginInteger zs_crc(HostObject object)
{
    ZStreamData *z = zs_data(object);
    return static_cast<PluginInteger>(z->stream ? z->stream->crc : z->closedCRC);
}

PluginInteger zs_compressed_size(HostObject object)
{
    ZStreamData *z = zs_data(object);
    return static_cast<PluginInteger>(z->stream ? static_cast<uint32_t>(z->stream->zstream.total_out)
                                                : z->closedCompressedSize);
}

PluginInteger zs_uncompressed_size(HostObject object)
{
    ZStreamData *z = zs_data(object);
    return static_cast<PluginInteger>(z->stream ? cs_uncompressed_size(z->stream) : z->closedUncompressedSize);
}
