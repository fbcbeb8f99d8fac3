// ZStream: whole-string compression to and decompression from a file or channel
// objects, in gzip, zlib or bare deflate.
#include "zstream_data.h"

// Four constructors differ only in where the bytes come from or go to and in whether the caller
// picks the format; all of them end in zs_open, which sets up the instance record that the
// handlers in the tables below work on. None takes a buffer, so zs_open gets nil and installs a
// default MemoryBlock, although no block method is listed here. The tables tie each host-language
// declaration to its handler, and zstreamClass joins them with the init and destroy entries.
static void construct_over_file_in_format(HostObject object, HostObject f, PluginBoolean write, PluginInteger format)
{
    zs_open(object, f, write != 0, nullptr, nullptr, kInterfaceStreamReader, kInterfaceStreamWriter, nullptr,
            WriteLookup::ByInterface, format);
}

// Both channels are passed on and held whatever the direction. The write flag decides which one
// counts: with write true, a nil writer sends zs_open to a path, while a nil reader makes no
// difference.
static void construct_over_channels_in_format(HostObject object, PluginBoolean write, HostObject writer,
                                              HostObject reader, PluginInteger format)
{
    zs_open(object, nullptr, write != 0, writer, reader, kInterfaceStreamReader, kInterfaceStreamWriter, nullptr,
            WriteLookup::ByInterface, format);
}

// Fixes the format to gzip, for reading as well as writing; zlib or bare deflate data needs the
// overload with a format.
static void construct_over_file(HostObject object, HostObject f, PluginBoolean write)
{
    construct_over_file_in_format(object, f, write, static_cast<int32_t>(CsFormat::Gzip));
}

static void construct_over_channels(HostObject object, PluginBoolean write, HostObject writer, HostObject reader)
{
    construct_over_channels_in_format(object, write, writer, reader, static_cast<int32_t>(CsFormat::Gzip));
}

// Each text must agree with its handler's parameters after the object, in order and type. ReadLine
// and GetNext share zs_read_line, so either one consumes a line, and mixing them skips nothing.
static const MethodDescription zstreamMethods[] = {
    method_record(construct_over_file, "Constructor(f as FolderItem,write as Boolean)"),
    method_record(construct_over_channels,
                  "Constructor(write as Boolean,writer as IStreamWriter,reader as IStreamReader)"),
    method_record(zs_write, "Write(data as String)"),
    method_record(zs_read, "Read(count as Integer) as String"),
    method_record(zs_close, "Close"),
    method_record(zs_seek, "Seek(offset as Integer,relative as Boolean)"),
    method_record(zs_last_error, "LastError() as Integer"),
    method_record(zs_eof, "EOF() as Boolean"),
    method_record(zs_flush, "Flush"),
    method_record(construct_over_file_in_format, "Constructor(f as FolderItem,write as Boolean,format as Integer)"),
    method_record(construct_over_channels_in_format,
                  "Constructor(write as Boolean,writer as IStreamWriter,reader as IStreamReader,format as Integer)"),
    method_record(zs_read_line, "ReadLine() as String"),
    method_record(zs_has_next, kMethodHasNext),
    method_record(zs_read_line, kMethodGetNext),
    method_record(zs_build_index, "BuildIndex()"),
    method_record(zs_save_index, "SaveIndex(f as FolderItem)"),
    method_record(zs_load_index, "LoadIndex(f as FolderItem)"),
};

// A record without a second handler has no setter, so here just Level and IndexSpacing can be
// assigned. After Close, CRC and CompressedSize still answer from the saved figures, whereas
// Position falls to 0 and Format to -1.
static const PropertyDescription zstreamProperties[] = {
    property_record("ErrorValue", "Integer", zs_last_error),
    property_record("Position", "Integer", zs_position),
    property_record("Level", "Integer", zs_level, zs_set_level),
    property_record("PassThrough", "Boolean", zs_pass_through),
    property_record("Name", "String", zs_name),
    property_record("Comment", "String", zs_comment),
    property_record("ModificationTime", "Integer", zs_modification_time),
    property_record("Format", "Integer", zs_format),
    property_record("CRC", "Integer", zs_crc),
    property_record("CompressedSize", "Integer", zs_compressed_size),
    property_record("IndexSpacing", "Integer", zs_index_spacing, zs_set_index_spacing),
};

// Writable: the host stores the instance offset here, and the entry point sets the
// flags and, for older hosts, swaps in the short method table.
constinit ClassDescription zstreamClass = class_record({
    .className = "ZStream",
    .instanceSize = sizeof(ZStreamData),
    .constructor = zs_init,
    .destructor = zs_destroy,
    .properties = zstreamProperties,
    .methods = zstreamMethods,
    .interfaces = "IStreamWriter,IStreamReader,IStringIterator",
});
