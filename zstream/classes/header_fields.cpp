// PassThrough and the stored header fields of ZStreamReader and ZStream. A
// stream opened for writing, or none, answers false, empty strings and 0.
#include "host_services.h"
#include "zstream_data.h"

namespace {

const CsHeaderFields kNoFields = {};

const CsHeaderFields &header_of(HostObject object)
{
    const CompressedStream *stream = zs_data(object)->stream;
    return stream != nullptr && stream->mode == 'r' ? stream->header : kNoFields;
}

// A new string of length 0, not nil, when the field is empty.
HostString text_of(const CsHeaderText &text)
{
    return REALBuildString(text.bytes, static_cast<PluginInteger>(text.length));
}

} // namespace

PluginBoolean zs_pass_through(HostObject object)
{
    const CompressedStream *stream = zs_data(object)->stream;
    return stream != nullptr && stream->mode == 'r' && stream->passThrough != 0;
}

HostString zs_name(HostObject object) { return text_of(header_of(object).name); }

HostString zs_comment(HostObject object) { return text_of(header_of(object).comment); }

PluginInteger zs_modification_time(HostObject object)
{
    return static_cast<PluginInteger>(header_of(object).modificationTime);
}
