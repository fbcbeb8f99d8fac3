// A log that survives restarts: on each start the program appends a new gzip member
// to the same file, through a writer object of its own that appends (a FolderItem
// writer would truncate the file); a reader reads all the members as one text.
#include <fstream>

#include "example.h"

using namespace plughost;
using example::check;

// What a program writes to append: a class of its own that offers "Write" under
// IBinaryStreamWriter and appends every piece to the end of a file. A writer
// object cannot report a failed write to the stream, so it keeps the failure itself.
class AppendingWriter : public WriterChannel {
public:
    explicit AppendingWriter(const std::string &path)
        : WriterChannel("AppendingWriter", {kInterfaceBinaryStreamWriter}),
          out(path, std::ios::binary | std::ios::app)
    {
    }
    void write(std::string_view bytes) override
    {
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        failed = failed || !out.flush();
    }
    bool failed = false;

private:
    std::ofstream out;
};

// One run of the program: a member of its own at the end of the log.
static bool log_one_run(const std::string &lines)
{
    int32_t error = 0;
    bool failed = false;

    // [manual:append_log]
    Object appender = host().make<AppendingWriter>("append_log.gz");
    Object log = host().create("ZStreamWriter", "Constructor(writer as IBinaryStreamWriter)", appender);
    log.call("Write(data as String)", host().string(lines));
    log.call("Close");
    error = log.call<int32_t>("LastError() as Integer");
    failed = appender.as<AppendingWriter>()->failed;
    // [/manual]

    return error == 0 && !failed;
}

// What a reader of the whole log gets: the data and the LastError after the loop.
static std::pair<std::string, int32_t> read_log()
{
    Object reader = host().create("ZStreamReader", "Constructor(src as FolderItem)", host().folder_item("append_log.gz"));
    std::string all;
    while (!reader.call<bool>("EOF() as Boolean")) {
        String piece = reader.call<String>("Read(count as Integer) as String", 4096);
        all += piece.view();
        if (reader.call<int32_t>("LastError() as Integer") != 0)
            break;
    }
    const int32_t error = reader.call<int32_t>("LastError() as Integer");
    reader.call("Close");
    return {all, error};
}

static void append_log()
{
    example::load("KpZStream");
    std::remove("append_log.gz");
    const std::string runs[] = {"started\nfirst run\n", "started\nsecond run\n", "started\nthird run\n"};
    for (const std::string &lines : runs)
        check(log_one_run(lines), "each run appended a whole member");
    const std::string all = runs[0] + runs[1] + runs[2];
    check(read_log() == std::make_pair(all, int32_t{0}), "the reader reads every run's lines, in order");

    // A run that dies after a Flush and before its Close leaves a member without an end:
    // the reading stops inside it, and what later runs append is never reached.
    {
        Object appender = host().make<AppendingWriter>("append_log.gz");
        Object log = host().create("ZStreamWriter", "Constructor(writer as IBinaryStreamWriter)", appender);
        log.call("Write(data as String)", host().string("started\ndied\n"));
        log.call("Flush");
        const std::string flushed = example::file_bytes("append_log.gz");
        log.call("Close");
        std::ofstream("append_log.gz", std::ios::binary | std::ios::trunc) << flushed;
    }
    check(log_one_run("started\nafter the crash\n"), "the next run appended its member");
    check(read_log() == std::make_pair(all + "started\ndied\n", int32_t{-3}),
          "the reading stops with -3 after the lines the dead run flushed");
}

int main() { return example::run(append_log); }
