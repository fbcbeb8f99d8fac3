// plughost gzip: a file or standard input compressed through ZStreamWriter.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "../commands.h"
#include "channels.h"
#include "stream_command.h"

using namespace stream_command;

namespace {

const char kUsage[] =
    "usage: plughost gzip [-6] [--raw] [-c] [-f] [FILE]\n"
    "\n"
    "Compresses FILE into FILE.gz through a ZStreamWriter of KpZStream, keeping FILE.\n"
    "Without FILE (or with '-') standard input is compressed to standard output.\n"
    "\n"
    "  -c      write to standard output and leave FILE.gz alone\n"
    "  -f      replace an existing output file\n"
    "  --raw   bare deflate data without the gzip header and trailer (FILE.deflate)\n"
    "  -6      the default compression level, the only one the stream classes offer\n";

struct GzipOptions : Options {
    bool raw = false;
};

// 0 when the arguments are understood, else the exit status. gzip's own are --raw
// and the compression levels.
int parse(int argc, char **argv, GzipOptions &o)
{
    return parse_arguments("gzip", kUsage, argc, argv, o, [&o](const char *a) {
        if (strcmp(a, "--raw") == 0) {
            o.raw = true;
            return 0;
        }
        if (strcmp(a, "-6") == 0)
            return 0;
        if (a[0] == '-' && a[1] >= '1' && a[1] <= '9' && a[2] == '\0') {
            fprintf(stderr, "plughost gzip: level %s is not available: ZStreamWriter always compresses at the "
                            "default level (-6)\n", a + 1);
            return 2;
        }
        return kNotMine;
    });
}

// The writer and the channel behind it, whose own failures the writer cannot see.
struct Sink {
    plughost::Object writer;
    plughost::Object channel; // FileWriter or BinaryStream, nil for a file by FolderItem
    bool channel_failed() const
    {
        if (auto *w = channel.as<plughost::FileWriter>())
            return w->failed;
        if (auto *b = channel.as<plughost::BinaryStream>())
            return b->failed;
        return false;
    }
};

Sink open_sink(const GzipOptions &o, FILE *out, const std::string &outPath, const plughost::Object &block)
{
    plughost::Host &host = plughost::host();
    Sink sink;
    if (o.raw) {
        sink.channel = host.make<plughost::BinaryStream>(out);
        sink.writer = host.create("ZStreamWriter", "Constructor(writer as BinaryStream,includeGZHeader as Boolean)",
                                  sink.channel, false);
        sink.writer.set("Buffer", block);
    } else if (o.toStdout) {
        sink.channel = host.make<plughost::FileWriter>(out);
        sink.writer = host.create("ZStreamWriter", "Constructor(writer as IBinaryStreamWriter,buffer as MemoryBlock)",
                                  sink.channel, block);
    } else {
        sink.writer = host.create("ZStreamWriter", "Constructor(dst as FolderItem,buffer as MemoryBlock)",
                                  host.folder_item(outPath), block);
    }
    return sink;
}

// Feeds the input block by block: fread into the writer's buffer, then WriteBlock.
bool compress(FILE *in, const Sink &sink, unsigned char *bytes, Progress &progress, uint64_t inputSize,
              const char *inName)
{
    uint64_t done = 0;
    size_t n;
    while ((n = fread(bytes, 1, kBlockSize, in)) > 0) {
        sink.writer.call("WriteBlock(count as Integer)", static_cast<int32_t>(n));
        const int32_t error = sink.writer.call<int32_t>("LastError() as Integer");
        if (error != 0) {
            fprintf(stderr, "plughost gzip: %s\n", describe_error(error).c_str());
            return false;
        }
        done += n;
        progress.advance(done, inputSize);
    }
    if (ferror(in)) {
        fprintf(stderr, "plughost gzip: cannot read %s\n", inName);
        return false;
    }
    sink.writer.call("Close");
    const int32_t error = sink.writer.call<int32_t>("LastError() as Integer");
    if (error != 0) {
        fprintf(stderr, "plughost gzip: %s\n", describe_error(error).c_str());
        return false;
    }
    return true;
}

// Compresses `in` into the output the options name; false after a message.
bool run(const GzipOptions &o, FILE *in, const char *inName, const std::string &outPath)
{
    Output output(o, outPath); // the plug-in's file (FolderItem) or ours (--raw)
    if (o.raw && !output.open("gzip"))
        return false;
    plughost::Object block = plughost::host().memory_block(kBlockSize);
    Sink sink = open_sink(o, output.stream(), outPath, block);
    bool ok = sink.writer.call<int32_t>("LastError() as Integer") == 0;
    if (!ok) {
        fprintf(stderr, "plughost gzip: cannot create %s\n", output.name());
    } else {
        const uint64_t inputSize = o.path ? regular_file_size(o.path) : 0;
        Progress progress("gzip", inName, inputSize, 64ull << 20);
        ok = compress(in, sink, block_bytes(block), progress, inputSize, inName);
    }
    sink.writer = plughost::Object(); // finished and released before the output is checked
    return output.finish("gzip", ok, sink.channel_failed());
}

} // namespace

int command_gzip(int argc, char **argv)
{
    if (wants_help(argc, argv, kUsage))
        return 0;
    GzipOptions o;
    if (int status = parse(argc, argv, o))
        return status;
    use_binary_stdio();

    const std::string outPath = o.toStdout ? std::string() : std::string(o.path) + (o.raw ? ".deflate" : ".gz");
    if (!may_create("gzip", o, outPath))
        return 1;
    FILE *in = o.path ? fopen(o.path, "rb") : stdin;
    if (in == nullptr) {
        fprintf(stderr, "plughost gzip: cannot open %s: %s\n", o.path, strerror(errno));
        return 1;
    }
    const bool ok = load_command_plugin("KpZStream", nullptr) && run(o, in, o.path ? o.path : "standard input", outPath);
    if (in != stdin)
        fclose(in);
    return ok ? 0 : 1;
}
