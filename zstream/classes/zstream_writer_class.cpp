// ZStreamWriter: compression into a file, a writer object or a BinaryStream, by
// strings or by blocks from its MemoryBlock, with the CRC-32 and sizes of what it
// wrote.
#include "zstream_data.h"

static void open_writer(HostObject object, HostObject dst, HostObject writer, HostObject buffer)
{
    zs_open(object, dst, true, writer, nullptr, "IBinaryStreamReader", "IBinaryStreamWriter", buffer,
            WriteLookup::ByInterface, true);
}

static void construct_to_file(HostObject object, HostObject dst)
{
    open_writer(object, dst, nullptr, nullptr);
}

static void construct_to_writer(HostObject object, HostObject writer)
{
    open_writer(object, nullptr, writer, nullptr);
}

static void construct_to_file_with_buffer(HostObject object, HostObject dst, HostObject buffer)
{
    open_writer(object, dst, nullptr, buffer);
}

static void construct_to_writer_with_buffer(HostObject object, HostObject writer, HostObject buffer)
{
    open_writer(object, nullptr, writer, buffer);
}

// The only way to leave the gzip framing out: bare deflate data.
static void construct_to_binary_stream(HostObject object, HostObject writer, PluginBoolean includeGZHeader)
{
    zs_open(object, nullptr, true, writer, nullptr, nullptr, nullptr, nullptr, WriteLookup::ByMethod,
            includeGZHeader != 0);
}

static MethodDescription writerMethods[] = {
    {record_routine(construct_to_file), nullptr, "Constructor(dst as FolderItem)", kDescriptionFlags},
    {record_routine(construct_to_writer), nullptr, "Constructor(writer as IBinaryStreamWriter)", kDescriptionFlags},
    {record_routine(construct_to_file_with_buffer), nullptr, "Constructor(dst as FolderItem,buffer as MemoryBlock)",
     kDescriptionFlags},
    {record_routine(construct_to_writer_with_buffer), nullptr,
     "Constructor(writer as IBinaryStreamWriter,buffer as MemoryBlock)", kDescriptionFlags},
    {record_routine(construct_to_binary_stream), nullptr,
     "Constructor(writer as BinaryStream,includeGZHeader as Boolean)", kDescriptionFlags},
    {record_routine(zs_write), nullptr, "Write(data as String)", kDescriptionFlags},
    {record_routine(zs_close), nullptr, "Close", kDescriptionFlags},
    {record_routine(zs_seek), nullptr, "Seek(offset as Integer,relative as Boolean)", kDescriptionFlags},
    {record_routine(zs_last_error), nullptr, "LastError() as Integer", kDescriptionFlags},
    {record_routine(zs_write_block), nullptr, "WriteBlock(count as Integer)", kDescriptionFlags},
};

static PropertyDescription writerProperties[] = {
    {0, "Position", "Integer", kDescriptionFlags, record_routine(zs_position), nullptr, {}},
    {0, "Buffer", "MemoryBlock", kDescriptionFlags, record_routine(zs_buffer), record_routine(zs_set_buffer), {}},
    {0, "CRC", "Integer", kDescriptionFlags, record_routine(zs_crc), nullptr, {}},
    {0, "CompressedSize", "Integer", kDescriptionFlags, record_routine(zs_compressed_size), nullptr, {}},
    {0, "UncompressedSize", "Integer", kDescriptionFlags, record_routine(zs_uncompressed_size), nullptr, {}},
};

// Writable, like every class record: the host and the entry point write into it.
ClassDescription zstreamWriterClass = {
    .version = kClassDescriptionVersion,
    .className = "ZStreamWriter",
    .reserved2 = 0,
    .instanceSize = sizeof(ZStreamData),
    .instanceOffset = 0,
    .constructor = zs_init,
    .destructor = zs_destroy,
    .properties = writerProperties,
    .propertyCount = sizeof writerProperties / sizeof writerProperties[0],
    .methods = writerMethods,
    .methodCount = sizeof writerMethods / sizeof writerMethods[0],
    .reserved11 = {},
    .interfaces = "IBinaryStreamWriter,IBlockWriter",
    .reserved16 = {},
    .flags = 0,
    .reserved21 = {},
};
