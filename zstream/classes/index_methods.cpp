// The index of access points (ZStreamReader and ZStream): its spacing, building it
// at once, and keeping it in a file of its own. A stream that keeps no index (one
// over a reader object, a pipe, input passed through, writing, or none) answers 0
// and refuses the rest with -2, doing nothing; so does every call from within a
// callback.
#include "host_services.h"
#include "index.h"
#include "zstream_data.h"

namespace {

// What the index operations leave in LastError: a file that cannot be opened, read
// or written is 1, as a constructor's; zlib's codes otherwise.
int32_t index_error(int32_t result) { return result == Z_ERRNO ? 1 : result; }

// Runs an index file operation on the path of the FolderItem.
void with_index_file(HostObject object, HostObject f, int32_t (*operation)(CompressedStream *, const char *))
{
    ZStreamData *z = zs_data(object);
    if (zs_refused_within(z))
        return;
    if (z->stream == nullptr || z->stream->index == nullptr) {
        z->lastError = Z_STREAM_ERROR;
        return;
    }
    HostString path = REALpathFromFolderItem(f); // owned here
    z->lastError = path != nullptr ? index_error(operation(z->stream, hs_text(path))) : 1;
    REALUnlockString(path);
}

} // namespace

PluginInteger zs_index_spacing(HostObject object)
{
    const uint64_t spacing = cs_index_spacing(zs_data(object)->stream);
    return spacing > INT32_MAX ? INT32_MAX : static_cast<PluginInteger>(spacing);
}

void zs_set_index_spacing(HostObject object, PluginWord, PluginInteger value)
{
    ZStreamData *z = zs_data(object);
    if (!zs_refused_within(z))
        z->lastError = cs_index_set_spacing(z->stream, value);
}

void zs_build_index(HostObject object)
{
    ZStreamData *z = zs_data(object);
    if (!zs_refused_within(z))
        z->lastError = z->stream != nullptr ? index_error(cs_index_build(z->stream)) : Z_STREAM_ERROR;
}

void zs_save_index(HostObject object, HostObject f) { with_index_file(object, f, cs_index_save); }

void zs_load_index(HostObject object, HostObject f) { with_index_file(object, f, cs_index_load); }
