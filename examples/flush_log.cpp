// Flush a log as you write it: after each Flush a reader of the file can decompress
// every line written so far, while the writer goes on.
#include "example.h"

using namespace plughost;
using example::check;

static std::string log_line(int n) { return "event " + std::to_string(n) + ": all is well\n"; }

// What another program reading the file sees now: the data and the reader's LastError.
static std::pair<std::string, int32_t> what_a_reader_sees(const std::string &path)
{
    Object reader = host().create("ZStreamReader", "Constructor(src as FolderItem)", host().folder_item(path));
    std::string seen;
    for (int pieces = 0; pieces < 1000 && !reader.call<bool>("EOF() as Boolean"); ++pieces) {
        seen += reader.call<String>("Read(count as Integer) as String", 4096).view();
        if (reader.call<int32_t>("LastError() as Integer") != 0)
            break;
    }
    return {seen, reader.call<int32_t>("LastError() as Integer")};
}

static void flush_log()
{
    example::load("KpZStream");
    const std::string first = log_line(1) + log_line(2);
    const std::string later = log_line(3);
    example::put_test_input("flush_log_test.gz");
    if (example::loop_tested(what_a_reader_sees("flush_log_test.gz").first))
        return;

    // [manual:flush_log]
    Object file = host().folder_item("flush_log.gz");
    Object log = host().create("ZStreamWriter", "Constructor(dst as FolderItem)", file);
    log.call("Write(data as String)", host().string(first));
    log.call("Flush");
    check(log.call<int32_t>("LastError() as Integer") == 0, "the flush reached the file");
    check(what_a_reader_sees("flush_log.gz") == std::make_pair(first, int32_t{-5}),
          "a reader sees every line flushed, then -5: the log is still being written");
    log.call("Write(data as String)", host().string(later));
    log.call("Close");
    check(log.call<int32_t>("LastError() as Integer") == 0, "the log is a complete .gz");
    // [/manual]

    check(what_a_reader_sees("flush_log.gz") == std::make_pair(first + later, int32_t{0}),
          "after Close the log reads whole");
}

int main(int argc, char **argv) { return example::run(flush_log, argc, argv); }
