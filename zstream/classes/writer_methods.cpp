// ZStreamWriter's block writing and the statistics of every class: live figures of
// the open stream, then the figures Close handed out, and the format.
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
    return static_cast<PluginInteger>(z->stream ? cs_crc(z->stream) : z->closedCRC);
}

PluginInteger zs_compressed_size(HostObject object)
{
    ZStreamData *z = zs_data(object);
    return static_cast<PluginInteger>(z->stream ? cs_compressed_size(z->stream) : z->closedCompressedSize);
}

PluginInteger zs_uncompressed_size(HostObject object)
{
    ZStreamData *z = zs_data(object);
    return static_cast<PluginInteger>(z->stream ? cs_uncompressed_size(z->stream) : z->closedUncompressedSize);
}

PluginInteger zs_format(HostObject object)
{
    const CompressedStream *stream = zs_data(object)->stream;
    return stream ? static_cast<PluginInteger>(cs_format(stream)) : -1;
}
