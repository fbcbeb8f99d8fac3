// Flush and Level of ZStreamWriter and ZStream: pushing out what was written so
// far, and choosing the compression level between writes.
#include "zstream_data.h"

// A reading stream refuses it in the engine (Z_STREAM_ERROR); without a stream
// there is nothing to push, as for Write.
void zs_flush(HostObject object)
{
    ZStreamData *z = zs_data(object);
    if (zs_refused_within(z) || z->stream == nullptr)
        return;
    z->lastError = cs_flush(z->stream, Z_SYNC_FLUSH);
}

PluginInteger zs_level(HostObject object) { return cs_level(zs_data(object)->stream); }

void zs_set_level(HostObject object, PluginWord, PluginInteger value)
{
    ZStreamData *z = zs_data(object);
    if (zs_refused_within(z))
        return;
    z->lastError = z->stream ? cs_set_level(z->stream, value) : Z_STREAM_ERROR;
}
