// ZStreamWriter: compression into gzip, zlib or bare deflate data in a file, a
// writer object or a BinaryStream, by strings or by blocks from its MemoryBlock,
// with the CRC-32 and sizes of what it wrote.
#include "zstream_data.h"

// Opens a host object as a compressing stream and describes its class to the host. Each
// constructor reduces its arguments to one zs_open call, passing either a destination file or a
// writer object and null for the other. File and interface-writer constructors go through
// open_writer, which looks the write routine up by interface, while BinaryStream constructors look
// it up by method. The tables after them bind host signatures to these constructors and to the
// shared zs_ routines, and the class record joins both tables to zs_init and zs_destroy.
static void open_writer(HostObject object, HostObject dst, HostObject writer, HostObject buffer,
                        int32_t format = static_cast<int32_t>(CsFormat::Gzip))
{
    zs_open(object, dst, true, writer, nullptr, kInterfaceBinaryStreamReader, kInterfaceBinaryStreamWriter, buffer,
            WriteLookup::ByInterface, format);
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

// The format number goes to zs_open unchecked here. For writing, the engine allows 0 (gzip), 1
// (zlib) and 2 (bare deflate); 3 is Detect, which only a reading stream can use.
static void construct_to_binary_stream_in_format(HostObject object, HostObject writer, PluginInteger format)
{
    // A BinaryStream is used without the interface names, so both are null and the lookup must be
    // ByMethod.
    zs_open(object, nullptr, true, writer, nullptr, nullptr, nullptr, nullptr, WriteLookup::ByMethod, format);
}

// Without the gzip framing: bare deflate data.
static void construct_to_binary_stream(HostObject object, HostObject writer, PluginBoolean includeGZHeader)
{
    // Any nonzero value gives format 0 and zero gives format 2, so this flag can never select
    // zlib.
    const CsFormat format = includeGZHeader != 0 ? CsFormat::Gzip : CsFormat::Deflate;
    construct_to_binary_stream_in_format(object, writer, static_cast<int32_t>(format));
}

static void construct_to_file_in_format(HostObject object, HostObject dst, PluginInteger format)
{
    open_writer(object, dst, nullptr, nullptr, format);
}

static void construct_to_writer_in_format(HostObject object, HostObject writer, PluginInteger format)
{
    open_writer(object, nullptr, writer, nullptr, format);
}

// Each signature must list the parameters of its function in order, after the object itself.
// Constructors such as construct_to_file and construct_to_writer have the same C++ type, so a
// swapped pair would still match by type and pass a file where a writer is expected.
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
    method_record(construct_to_file_in_format, "Constructor(dst as FolderItem,format as Integer)"),
    method_record(construct_to_writer_in_format, "Constructor(writer as IBinaryStreamWriter,format as Integer)"),
    method_record(construct_to_binary_stream_in_format, "Constructor(writer as BinaryStream,format as Integer)"),
};

// Only Buffer and Level have a setter. Format has none because the engine chooses the framing
// once, at the open.
static const PropertyDescription writerProperties[] = {
    property_record("Position", "Integer", zs_position),
    property_record("Buffer", "MemoryBlock", zs_buffer, zs_set_buffer),
    property_record("CRC", "Integer", zs_crc),
    property_record("CompressedSize", "Integer", zs_compressed_size),
    property_record("UncompressedSize", "Integer", zs_uncompressed_size),
    property_record("Level", "Integer", zs_level, zs_set_level),
    property_record("Format", "Integer", zs_format),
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
