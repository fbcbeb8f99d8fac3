// ZStreamReader: decompression of gzip, zlib or bare deflate data from a file or a
// reader object, by strings or by blocks into its MemoryBlock, optionally handed on
// to a bound block writer.
#include "zstream_data.h"

// The six constructors below pass through this function, which fixes the direction to reading and
// the writer to nil, then leaves the work to zs_open. Exactly one of src and reader is supplied by
// each caller, the other being nil. Once open, data leaves by strings, by lines, or by blocks:
// ReadBlock fills the MemoryBlock, and ProcessBoundBlock does the same and then tells the writer
// set by Bind how many bytes arrived. Callers that name no format get gzip.
static void open_reader(HostObject object, HostObject src, HostObject reader, HostObject buffer,
                        int32_t format = static_cast<int32_t>(CsFormat::Gzip))
{
    zs_open(object, src, false, nullptr, reader, kInterfaceBinaryStreamReader, kInterfaceBinaryStreamWriter, buffer,
            WriteLookup::ByInterface, format);
}

// The nil reader is what makes zs_open look up the path of src.
static void construct_from_file(HostObject object, HostObject src) { open_reader(object, src, nullptr, nullptr); }

static void construct_from_reader(HostObject object, HostObject reader)
{
    open_reader(object, nullptr, reader, nullptr);
}

// The block's size caps each ReadBlock: with 1000 bytes, a call delivers at most 1000. A nil
// buffer gives the same result as the constructor without one.
static void construct_from_file_with_buffer(HostObject object, HostObject src, HostObject buffer)
{
    open_reader(object, src, nullptr, buffer);
}

// zs_open takes its own references on both objects, so the caller may drop its own while the
// stream is in use.
static void construct_from_reader_with_buffer(HostObject object, HostObject reader, HostObject buffer)
{
    open_reader(object, nullptr, reader, buffer);
}

// The number is checked for reading before it is cast to CsFormat. If refused, the stream stays
// nil: LastError is -2, Format answers -1 and EOF answers true.
static void construct_from_file_in_format(HostObject object, HostObject src, PluginInteger format)
{
    open_reader(object, src, nullptr, nullptr, format);
}

// A refused format still leaves the reader object held, until the next constructor call or
// zs_destroy gives it back.
static void construct_from_reader_in_format(HostObject object, HostObject reader, PluginInteger format)
{
    open_reader(object, nullptr, reader, nullptr, format);
}

// ProcessBoundBlock works without a Bind too: the block is read and the position moves on, but the
// count goes to zs_ignore_block and is dropped.
static const MethodDescription readerMethods[] = {
    method_record(construct_from_file, "Constructor(src as FolderItem)"),
    method_record(construct_from_reader, "Constructor(reader as IBinaryStreamReader)"),
    method_record(construct_from_file_with_buffer, "Constructor(src as FolderItem,buffer as MemoryBlock)"),
    method_record(construct_from_reader_with_buffer,
                  "Constructor(reader as IBinaryStreamReader,buffer as MemoryBlock)"),
    method_record(zs_read, "Read(count as Integer) as String"),
    method_record(zs_close, "Close"),
    method_record(zs_seek, "Seek(offset as Integer,relative as Boolean)"),
    method_record(zs_last_error, "LastError() as Integer"),
    method_record(zs_eof, "EOF() as Boolean"),
    method_record(zs_read_block, "ReadBlock() as Integer"),
    method_record(zs_bind, "Bind(writer as IBlockWriter)"),
    method_record(zs_process_bound_block, "ProcessBoundBlock()"),
    method_record(construct_from_file_in_format, "Constructor(src as FolderItem,format as Integer)"),
    method_record(construct_from_reader_in_format, "Constructor(reader as IBinaryStreamReader,format as Integer)"),
    method_record(zs_read_line, "ReadLine() as String"),
    method_record(zs_has_next, kMethodHasNext),
    method_record(zs_read_line, kMethodGetNext),
    method_record(zs_build_index, "BuildIndex()"),
    method_record(zs_save_index, "SaveIndex(f as FolderItem)"),
    method_record(zs_load_index, "LoadIndex(f as FolderItem)"),
};

// Assigning Buffer takes effect with the next ReadBlock. When a writer is bound, its own buffer
// has to be changed to the same MemoryBlock, since it is handed a count and no bytes.
static const PropertyDescription readerProperties[] = {
    property_record("Position", "Integer", zs_position),
    property_record("Buffer", "MemoryBlock", zs_buffer, zs_set_buffer),
    property_record("PassThrough", "Boolean", zs_pass_through),
    property_record("Name", "String", zs_name),
    property_record("Comment", "String", zs_comment),
    property_record("ModificationTime", "Integer", zs_modification_time),
    property_record("Format", "Integer", zs_format),
    property_record("CRC", "Integer", zs_crc),
    property_record("CompressedSize", "Integer", zs_compressed_size),
    property_record("IndexSpacing", "Integer", zs_index_spacing, zs_set_index_spacing),
};

// Writable, like every class record: the host and the entry point write into it.
constinit ClassDescription zstreamReaderClass = class_record({
    .className = "ZStreamReader",
    .instanceSize = sizeof(ZStreamData),
    .constructor = zs_init,
    .destructor = zs_destroy,
    .properties = readerProperties,
    .methods = readerMethods,
    .interfaces = "IBinaryStreamReader,IBlockReader,IStringIterator",
});
