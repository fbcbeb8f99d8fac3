// plughost gunzip: a gzip file or standard input decompressed through ZStreamReader.
#include <cstdio>
#include <string>

#include "../commands.h"
#include "channels.h"
#include "stream_command.h"

using namespace stream_command;

namespace {

const char kUsage[] =
    "usage: plughost gunzip [-c] [-f] [FILE]\n"
    "\n"
    "Decompresses FILE.gz into FILE through a ZStreamReader of KpZStream, keeping\n"
    "FILE.gz. Without FILE (or with '-') standard input is decompressed to standard\n"
    "output. Several gzip members in a row decompress to their contents in order;\n"
    "input that is not gzip data is copied unchanged.\n"
    "\n"
    "  -c   write to standard output and leave FILE alone\n"
    "  -f   replace an existing output file\n";

constexpr char kSuffix[] = ".gz";

// The output file for FILE.gz: FILE; empty when the name does not end in .gz.
std::string output_path(const std::string &path)
{
    // The array size counts the terminating NUL, so n is 3. "a.gz" gives "a", while a bare ".gz"
    // is refused because nothing would be left as a name. The comparison is case-sensitive.
    const size_t n = sizeof kSuffix - 1;
    if (path.size() <= n || path.compare(path.size() - n, n, kSuffix) != 0)
        return std::string();
    return path.substr(0, path.size() - n);
}

// Picks the constructor by whether a path was given, wrapping stdin in a FileReader otherwise.
// Both forms receive the same block, which is where decompress later finds the data of each
// ReadBlock.
plughost::Object open_reader(const Options &o, const plughost::Object &block)
{
    plughost::Host &host = plughost::host();
    if (o.path)
        return host.create("ZStreamReader", "Constructor(src as FolderItem,buffer as MemoryBlock)",
                           host.folder_item(o.path), block);
    return host.create("ZStreamReader", "Constructor(reader as IBinaryStreamReader,buffer as MemoryBlock)",
                       host.make<plughost::FileReader>(stdin), block);
}

// Drains the reader block by block into `out`: ReadBlock, then fwrite.
bool decompress(const plughost::Object &reader, const unsigned char *bytes, FILE *out, const char *outName,
                Progress &progress)
{
    uint64_t done = 0;
    for (;;) {
        // Each call replaces the block's contents, so its n bytes must be written out before the
        // next one.
        const int32_t n = reader.call<int32_t>("ReadBlock() as Integer");
        const int32_t error = reader.call<int32_t>("LastError() as Integer");
        // Written before the error is looked at, so bytes delivered together with an error still
        // reach the output.
        if (n > 0 && fwrite(bytes, 1, static_cast<size_t>(n), out) != static_cast<size_t>(n)) {
            fprintf(stderr, "plughost gunzip: cannot write %s\n", outName);
            return false;
        }
        if (error != 0 || n < 0) {
            fprintf(stderr, "plughost gunzip: %s\n", describe_error(error).c_str());
            return false;
        }
        // Zero bytes without an error is the end of the data; the error test has to come first, or
        // a failure that yields nothing would pass for success.
        if (n == 0)
            return true;
        done += static_cast<uint64_t>(n);
        // The decompressed size is not known in advance, so a total of 0 makes the line show MiB
        // instead of a percentage.
        progress.advance(done, 0);
    }
}

bool run(const Options &o, const std::string &outPath)
{
    plughost::Object block = plughost::host().memory_block(kBlockSize);
    plughost::Object reader = open_reader(o, block);
    const char *inName = o.path ? o.path : "standard input";
    // Checked before output.open, so an input that cannot be opened ends the run before the output
    // is touched.
    if (reader.call<int32_t>("LastError() as Integer") != 0) {
        fprintf(stderr, "plughost gunzip: cannot open %s\n", inName);
        return false;
    }
    Output output(o, outPath);
    if (!output.open("gunzip"))
        return false;
    // Standard input passes size 0, which is below the progress threshold and so shows no line.
    // The step of 256 MiB counts decompressed bytes, while the size given is that of the
    // compressed file.
    Progress progress("gunzip", inName, o.path ? regular_file_size(o.path) : 0, 256ull << 20);
    const bool ok = decompress(reader, block_bytes(block), output.stream(), output.name(), progress);
    // Called after a failed transfer too, with ok carrying the outcome.
    return output.finish("gunzip", ok);
}

} // namespace

int command_gunzip(int argc, char **argv)
{
    if (wants_help(argc, argv, kUsage))
        return 0;
    Options o;
    if (int status = parse_arguments("gunzip", kUsage, argc, argv, o))
        return status;
    use_binary_stdio();

    // output_path builds a std::string from o.path, so a null path must come with toStdout set.
    const std::string outPath = o.toStdout ? std::string() : output_path(o.path);
    if (!o.toStdout && outPath.empty()) {
        fprintf(stderr, "plughost gunzip: %s does not end in %s (-c writes to standard output)\n", o.path, kSuffix);
        return 1;
    }
    // The name checks come before the plug-in is loaded, so a refused output costs no load.
    if (!may_create("gunzip", o, outPath))
        return 1;
    if (!load_command_plugin("KpZStream", nullptr))
        return 1;
    return run(o, outPath) ? 0 : 1;
}
