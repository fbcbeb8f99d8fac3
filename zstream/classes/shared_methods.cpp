// The methods and properties more than one stream class lists.
#include "host_services.h"
#include "zstream_data.h"

void zs_write(HostObject object, HostString data)
{
    ZStreamData *z = zs_data(object);
    const PluginInteger length = hs_length(data);
    if (zs_refused_within(z) || z->stream == nullptr || length <= 0) // nil reads as the empty string
        return;
    z->lastError = cs_write(z->stream, hs_text(data), static_cast<uint32_t>(length)) == length ? 0 : 1;
}

// The string has room for count + 1 bytes, so counts that cannot be sized that way
// are refused like 0. A failed read delivers an empty string, never a negative
// length.
HostString zs_read(HostObject object, PluginInteger count)
{
    ZStreamData *z = zs_data(object);
    if (zs_refused_within(z) || z->stream == nullptr || count <= 0 || count == INT32_MAX)
        return nullptr;
    HostString s = REALBuildString(nullptr, count + 1);
    if (s == nullptr)
        return nullptr;
    const int32_t n = cs_read(z->stream, hs_text(s), static_cast<uint32_t>(count));
    hs_set_length(s, n > 0 ? n : 0);
    z->lastError = zs_read_status(z->stream, n);
    return s;
}

void zs_close(HostObject object)
{
    ZStreamData *z = zs_data(object);
    if (zs_refused_within(z) || z->stream == nullptr)
        return;
    if (z->writeMode) {
        cs_flush(z->stream, Z_FULL_FLUSH);
    } else { // a reader's figures, which the engine hands out for writers alone
        z->closedCompressedSize = cs_compressed_size(z->stream);
        z->closedCRC = cs_crc(z->stream);
    }
    z->lastError = cs_close(z->stream, &z->closedUncompressedSize, &z->closedCompressedSize, &z->closedCRC);
    z->stream = nullptr;
}

void zs_seek(HostObject object, PluginInteger offset, PluginBoolean relative)
{
    ZStreamData *z = zs_data(object);
    if (zs_refused_within(z))
        return;
    z->lastError = 0;
    if (z->stream == nullptr || (offset == 0 && relative))
        return;
    // Decided apart from the position, whose 32-bit form can be -1 after a good seek.
    z->lastError = cs_move(z->stream, offset, relative ? SEEK_CUR : SEEK_SET);
}

PluginInteger zs_last_error(HostObject object) { return zs_data(object)->lastError; }

PluginBoolean zs_eof(HostObject object)
{
    ZStreamData *z = zs_data(object);
    return z->stream == nullptr || cs_eof(z->stream) != 0; // nothing will ever be read
}

PluginInteger zs_position(HostObject object)
{
    ZStreamData *z = zs_data(object);
    return z->stream ? cs_tell(z->stream) : 0;
}
