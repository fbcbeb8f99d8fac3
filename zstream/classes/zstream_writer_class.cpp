// ZStreamWriter: compression into a file, a writer object or a BinaryStream, by
// strings or by blocks from its MemoryBlock, with the CRC-32 and sizes of what it
// wrote.
#include "zstream_data.h"

static void open_writer(HostObject object, HostObject dst, HostObject writer, HostObject buffer)
{
    zs_open(object, dst, true, writer, nullptr, kInterfaceBinaryStreamReader, kInterfaceBinaryStreamWriter, buffer,
            WriteLookup::ByInterface, true);
}

static void construct_to_file(HostObject object, HostObject dst) { open_writer(object, dst, nullptr, nullptr); }

static void construct_to_writer(HostObject object, HostObject writer) { open_writer(object, nullptr, writer, nullptr); }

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

static const MethodDescription writerMethods[] = {
    method_record(construct_to_file, "Constructor(dst as FolderItem)"),
    method_record(construct_to_writer, "Constructor(writer as IBinaryStreamWriter)"),
    method_record(construct_to_file_with_buffer, "Constructor(dst as FolderItem,buffer as MemoryBlock)"),
    method_record(construct_to_writer_with_buffer, "Constructor(writer as IBinaryStreamWriter,buffer as MemoryBlock)"),
    method_record(construct_to_binary_stream, "Constructor(writer as BinaryStream,includeGZHeader as Boolean)"),
    method_record(zs_write, "Write(data as String)"),
    method_record(zs_close, "Close"),
    method_record(zs_seek, "Seek(offset as Integer,relative as Boolean)"),
    method_record(zs_last_error, "LastError() as Integer"),
    method_record(zs_write_block, "WriteBlock(count as Integer)"),
    method_record(zs_flush, "Flush"),
};

static const PropertyDescription writerProperties[] = {
    property_record("Position", "Integer", zs_position),
    property_record("Buffer", "MemoryBlock", zs_buffer, zs_set_buffer),
    property_record("CRC", "Integer", zs_crc),
    property_record("CompressedSize", "Integer", zs_compressed_size),
    property_record("UncompressedSize", "Integer", zs_uncompressed_size),
    property_record("Level", "Integer", zs_level, zs_set_level),
};

// Writable, like every class record: the host and the entry point write into it.
constinit ClassDescription zstreamWriterClass = class_record({
    .className = "ZStreamWriter",
    .instanceSize = sizeof(ZStreamData),
    .constructor = zs_init,
    .destructor = zs_destroy,
    .properties = writerProperties,
    .methods = writerMethods,
    .interfaces = "IBinaryStreamWriter,IBlockWriter",
});
