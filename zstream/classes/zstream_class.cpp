// ZStream: whole-string compression to and decompression from a file or channel
// objects.
#include "zstream_data.h"

static void construct_over_file(HostObject object, HostObject f, PluginBoolean write)
{
    zs_open(object, f, write != 0, nullptr, nullptr, "IStreamReader", "IStreamWriter", nullptr,
            WriteLookup::ByInterface, true);
}

static void construct_over_channels(HostObject object, PluginBoolean write, HostObject writer, HostObject reader)
{
    zs_open(object, nullptr, write != 0, writer, reader, "IStreamReader", "IStreamWriter", nullptr,
            WriteLookup::ByInterface, true);
}

static MethodDescription zstreamMethods[] = {
    {record_routine(construct_over_file), nullptr, "Constructor(f as FolderItem,write as Boolean)", kDescriptionFlags},
    {record_routine(construct_over_channels), nullptr,
     "Constructor(write as Boolean,writer as IStreamWriter,reader as IStreamReader)", kDescriptionFlags},
    {record_routine(zs_write), nullptr, "Write(data as String)", kDescriptionFlags},
    {record_routine(zs_read), nullptr, "Read(count as Integer) as String", kDescriptionFlags},
    {record_routine(zs_close), nullptr, "Close", kDescriptionFlags},
    {record_routine(zs_seek), nullptr, "Seek(offset as Integer,relative as Boolean)", kDescriptionFlags},
    {record_routine(zs_last_error), nullptr, "LastError() as Integer", kDescriptionFlags},
    {record_routine(zs_eof), nullptr, "EOF() as Boolean", kDescriptionFlags},
};

static PropertyDescription zstreamProperties[] = {
    {0, "ErrorValue", "Integer", kDescriptionFlags, record_routine(zs_last_error), nullptr, {}},
    {0, "Position", "Integer", kDescriptionFlags, record_routine(zs_position), nullptr, {}},
};

// Writable: the host stores the instance offset here, and the entry point sets the
// flags and, for older hosts, swaps in the short method table.
ClassDescription zstreamClass = {
    .version = kClassDescriptionVersion,
    .className = "ZStream",
    .reserved2 = 0,
    .instanceSize = sizeof(ZStreamData),
    .instanceOffset = 0,
    .constructor = zs_init,
    .destructor = zs_destroy,
    .properties = zstreamProperties,
    .propertyCount = sizeof zstreamProperties / sizeof zstreamProperties[0],
    .methods = zstreamMethods,
    .methodCount = sizeof zstreamMethods / sizeof zstreamMethods[0],
    .reserved11 = {},
    .interfaces = "IStreamWriter,IStreamReader",
    .reserved16 = {},
    .flags = 0,
    .reserved21 = {},
};
