// ZStreamReader: decompression from a file or a reader object, by strings or by
// blocks into its MemoryBlock, optionally handed on to a bound block writer.
#include "zstream_data.h"

static void open_reader(HostObject object, HostObject src, HostObject reader, HostObject buffer)
{
    zs_open(object, src, false, nullptr, reader, "IBinaryStreamReader", "IBinaryStreamWriter", buffer,
            WriteLookup::ByInterface, true);
}

static void construct_from_file(HostObject object, HostObject src)
{
    open_reader(object, src, nullptr, nullptr);
}

static void construct_from_reader(HostObject object, HostObject reader)
{
    open_reader(object, nullptr, reader, nullptr);
}

static void construct_from_file_with_buffer(HostObject object, HostObject src, HostObject buffer)
{
    open_reader(object, src, nullptr, buffer);
}

static void construct_from_reader_with_buffer(HostObject object, HostObject reader, HostObject buffer)
{
    open_reader(object, nullptr, reader, buffer);
}

static MethodDescription readerMethods[] = {
    {record_routine(construct_from_file), nullptr, "Constructor(src as FolderItem)", kDescriptionFlags},
    {record_routine(construct_from_reader), nullptr, "Constructor(reader as IBinaryStreamReader)", kDescriptionFlags},
    {record_routine(construct_from_file_with_buffer), nullptr, "Constructor(src as FolderItem,buffer as MemoryBlock)",
     kDescriptionFlags},
    {record_routine(construct_from_reader_with_buffer), nullptr,
     "Constructor(reader as IBinaryStreamReader,buffer as MemoryBlock)", kDescriptionFlags},
    {record_routine(zs_read), nullptr, "Read(count as Integer) as String", kDescriptionFlags},
    {record_routine(zs_close), nullptr, "Close", kDescriptionFlags},
    {record_routine(zs_seek), nullptr, "Seek(offset as Integer,relative as Boolean)", kDescriptionFlags},
    {record_routine(zs_last_error), nullptr, "LastError() as Integer", kDescriptionFlags},
    {record_routine(zs_eof), nullptr, "EOF() as Boolean", kDescriptionFlags},
    {record_routine(zs_read_block), nullptr, "ReadBlock() as Integer", kDescriptionFlags},
    {record_routine(zs_bind), nullptr, "Bind(writer as IBlockWriter)", kDescriptionFlags},
    {record_routine(zs_process_bound_block), nullptr, "ProcessBoundBlock()", kDescriptionFlags},
};

static PropertyDescription readerProperties[] = {
    {0, "Position", "Integer", kDescriptionFlags, record_routine(zs_position), nullptr, {}},
    {0, "Buffer", "MemoryBlock", kDescriptionFlags, record_routine(zs_buffer), record_routine(zs_set_buffer), {}},
};

// Writable, like every class record: the host and the entry point write into it.
ClassDescription zstreamReaderClass = {
    .version = kClassDescriptionVersion,
    .className = "ZStreamReader",
    .reserved2 = 0,
    .instanceSize = sizeof(ZStreamData),
    .instanceOffset = 0,
    .constructor = zs_init,
    .destructor = zs_destroy,
    .properties = readerProperties,
    .propertyCount = sizeof readerProperties / sizeof readerProperties[0],
    .methods = readerMethods,
    .methodCount = sizeof readerMethods / sizeof readerMethods[0],
    .reserved11 = {},
    .interfaces = "IBinaryStreamReader,IBlockReader",
    .reserved16 = {},
    .flags = 0,
    .reserved21 = {},
};
