// Reading by lines (ZStreamReader and ZStream): ReadLine, and HasNext with GetNext,
// by which a reader serves as a string iterator.
#include "host_services.h"
#include "zstream_data.h"

// nil at the end of the data, after a failure that left no bytes of a line, and
// on a stream opened for writing (LastError -2); an empty line is a string of
// length 0.
HostString zs_read_line(HostObject object)
{
    ZStreamData *z = zs_data(object);
    if (zs_refused_within(z) || z->stream == nullptr)
        return nullptr;
    const unsigned char *bytes = nullptr;
    uint32_t length = 0;
    const int32_t found = cs_read_line(z->stream, &bytes, &length);
    z->lastError = zs_read_status(z->stream, found);
    if (found != 1)
        return nullptr;
    return REALBuildString(bytes, static_cast<PluginInteger>(length));
}

// The look-ahead's failure, if it met one, shows in LastError.
PluginBoolean zs_has_next(HostObject object)
{
    ZStreamData *z = zs_data(object);
    if (zs_refused_within(z) || z->stream == nullptr)
        return 0;
    if (z->stream->mode != 'r') {
        z->lastError = Z_STREAM_ERROR;
        return 0;
    }
    const PluginBoolean more = cs_has_line(z->stream) != 0;
    z->lastError = zs_read_status(z->stream, 0);
    return more;
}
