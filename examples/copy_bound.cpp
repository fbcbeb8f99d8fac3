// Copy a reader into a writer with Bind and ProcessBoundBlock: both objects use one
// MemoryBlock, the reader fills it and hands the count to the writer's WriteBlock.
#include "example.h"

using namespace plughost;
using example::check;

// Moves decompressed data from a reader to a writer without passing it through the program's own
// strings. The two are created over the same MemoryBlock and joined by Bind before the loop; after
// that each ProcessBoundBlock moves one block. Errors are asked of both objects, as each keeps its
// own LastError.
static void copy_bound()
{
    example::load("KpZStream");
    // The text is 273893 bytes, so with a buffer of 65536 the loop needs at least five passes.
    const std::string text = example::sample_text(5000); // many buffers' worth
    example::make_gzip_file("copy_bound_in.gz", text);

    // [manual:copy_bound]
    Object buffer = host().memory_block(65536);
    Object source = host().folder_item("copy_bound_in.gz");
    Object target = host().folder_item("copy_bound_out.gz");
    Object reader = host().create("ZStreamReader", "Constructor(src as FolderItem,buffer as MemoryBlock)", source,
                                  buffer);
    Object writer = host().create("ZStreamWriter", "Constructor(dst as FolderItem,buffer as MemoryBlock)", target,
                                  buffer);
    reader.call("Bind(writer as IBlockWriter)", writer);
    while (!reader.call<bool>("EOF() as Boolean")) {
        reader.call("ProcessBoundBlock()");
        if (reader.call<int32_t>("LastError() as Integer") != 0)
            break;
    }
    check(reader.call<int32_t>("LastError() as Integer") == 0, "the source was read to its end");
    // The writer is asked twice: here about the blocks it was handed, and again after Close, which
    // still has to finish the file.
    check(writer.call<int32_t>("LastError() as Integer") == 0, "the writer took every block");
    writer.call("Close");
    check(writer.call<int32_t>("LastError() as Integer") == 0, "the copy is complete");
    reader.call("Close");
    // [/manual]

    check(writer.get<int32_t>("UncompressedSize") == static_cast<int32_t>(text.size()), "every byte was copied");
    Object back = host().create("ZStreamReader", "Constructor(src as FolderItem)", target);
    String all = back.call<String>("Read(count as Integer) as String", static_cast<int32_t>(text.size() + 1));
    check(all.view() == text, "the copy holds the same text");
}

int main() { return example::run(copy_bound); }
