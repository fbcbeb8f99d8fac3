// Claims of the manual that are easy to get wrong, each driven through the classes:
// the row names the page that makes it.
#include <fstream>
#include <functional>

#include "manual_fixture.h"
#include "manual_text.h"
#include "zlib_data.h"

using namespace plughost;

namespace {

constexpr const char *kLastError = "LastError() as Integer";
constexpr const char *kRead = "Read(count as Integer) as String";
constexpr const char *kSeek = "Seek(offset as Integer,relative as Boolean)";
constexpr const char *kEOF = "EOF() as Boolean";

std::string gzip_of(const std::string &text)
{
    Object sink = host().make<BinaryStream>();
    Object w = host().create("ZStreamWriter", "Constructor(writer as BinaryStream,includeGZHeader as Boolean)", sink,
                             true);
    w.call("Write(data as String)", host().string(text));
    w.call("Close");
    return sink.as<BinaryStream>()->data;
}

void put_file(const std::string &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Reads gzip data through a reader object whose third Read answers nothing (with
// `lastError` from its LastError), or whose second answers more than asked;
// answers the stream's LastError.
int32_t read_through(int32_t lastError, bool oversize = false)
{
    Object channel = host().make<ScriptedReader>(gzip_of(some_text()));
    channel.as<ScriptedReader>()->blockSizes = {1000};
    if (oversize) {
        channel.as<ScriptedReader>()->oversizeAtCall = 2;
    } else {
        channel.as<ScriptedReader>()->failAtCall = 3;
        channel.as<ScriptedReader>()->failCode = lastError;
    }
    Object r = host().create("ZStreamReader", "Constructor(reader as IBinaryStreamReader)", channel);
    r.call<String>(kRead, static_cast<int32_t>(some_text().size() + 100));
    return r.call<int32_t>(kLastError);
}

// A reader over `bytes` from a file, as a program reading a .gz made elsewhere.
Object reader_over(const std::string &bytes)
{
    put_file(scratch("claims_made.gz"), bytes);
    return host().create("ZStreamReader", "Constructor(src as FolderItem)",
                         host().folder_item(scratch("claims_made.gz")));
}

constexpr int kFlagHeaderCrc = 0x02, kFlagName = 0x08;

struct Claim {
    const char *page;
    const char *claim;
    std::function<void()> check;
};

const Claim kClaims[] = {
    {"reference.md, Seek; errors.md, -1 of Seek", "a seek past the end of passed-through file input succeeds",
     [] {
         put_file(scratch("claims_plain.txt"), "plain text, not gzip");
         Object r = host().create("ZStreamReader", "Constructor(src as FolderItem)",
                                  host().folder_item(scratch("claims_plain.txt")));
         r.call(kSeek, 100, false);
         EXPECT_EQ(r.call<int32_t>(kLastError), 0);
         EXPECT_EQ(r.get<int32_t>("Position"), 100);
         EXPECT_EQ(r.call<String>(kRead, 10).view(), "");
         EXPECT_TRUE(r.call<bool>(kEOF));
     }},
    {"reference.md, Seek; errors.md, -1 of Seek", "a forward seek past the end of gzip data fails where the data ends",
     [] {
         put_file(scratch("claims_short.gz"), gzip_of("eleven byte"));
         Object r = host().create("ZStreamReader", "Constructor(src as FolderItem)",
                                  host().folder_item(scratch("claims_short.gz")));
         r.call(kSeek, 100, false);
         EXPECT_EQ(r.call<int32_t>(kLastError), -1);
         EXPECT_EQ(r.get<int32_t>("Position"), 11);
     }},
    {"errors.md, -5; tasks.md, a file that may be cut", "a backward seek over a cut file reads again from the start",
     [] {
         const std::string gz = gzip_of(some_text());
         put_file(scratch("claims_cut.gz"), gz.substr(0, gz.size() / 2));
         Object r = host().create("ZStreamReader", "Constructor(src as FolderItem)",
                                  host().folder_item(scratch("claims_cut.gz")));
         const String first = r.call<String>(kRead, static_cast<int32_t>(some_text().size()));
         EXPECT_EQ(r.call<int32_t>(kLastError), -5);
         EXPECT_TRUE(r.call<bool>(kEOF));
         EXPECT_EQ(r.get<int32_t>("Position"), static_cast<int32_t>(first.view().size()));
         r.call(kSeek, 0, false);
         EXPECT_EQ(r.call<int32_t>(kLastError), 0);
         EXPECT_FALSE(r.call<bool>(kEOF));
         EXPECT_EQ(r.call<String>(kRead, 20).view(), some_text().substr(0, 20));
     }},
    {"reference.md, the reader constructors", "the constructor calls Read with 16384, then LastError",
     [] {
         Object channel = host().make<ScriptedReader>(gzip_of(some_text()));
         Object r = host().create("ZStreamReader", "Constructor(reader as IBinaryStreamReader)", channel);
         EXPECT_EQ(channel.as<ScriptedReader>()->calls, (std::vector<std::string>{"Read", "LastError"}));
         EXPECT_EQ(channel.as<ScriptedReader>()->readCounts, std::vector<int32_t>{16384});
     }},
    {"reference.md, a reader object of your own", "an empty answer before the trailer ends the stream with -5",
     [] { EXPECT_EQ(read_through(0), -5); }},
    {"reference.md, a reader object of your own", "a non-zero LastError after an empty answer is a failure, -1",
     [] { EXPECT_EQ(read_through(5), -1); }},
    {"reference.md, a reader object of your own", "only the low 16 bits of LastError count: 65536 is no error",
     [] { EXPECT_EQ(read_through(65536), -5); }},
    {"reference.md, a reader object of your own", "an answer longer than asked is a failure, -1",
     [] { EXPECT_EQ(read_through(0, true), -1); }},
    {"limits.md, compression; reference.md, Write", "a small write to a full disk fails only at Close",
     [] {
#if defined(__linux__)
         Object w = host().create("ZStreamWriter", "Constructor(dst as FolderItem)", host().folder_item("/dev/full"));
         w.call("Write(data as String)", host().string("a small write"));
         EXPECT_EQ(w.call<int32_t>(kLastError), 0);
         w.call("Close");
         EXPECT_EQ(w.call<int32_t>(kLastError), -1);
#else
         GTEST_SKIP() << "no /dev/full here";
#endif
     }},
    {"tasks.md, flush a log; reference.md, Flush", "each Flush costs a few bytes; one with nothing new costs none",
     [] {
         auto compressed = [](bool flushEveryLine, int extraFlushes) {
             Object sink = host().make<BinaryStream>();
             Object w = host().create("ZStreamWriter", "Constructor(writer as BinaryStream,includeGZHeader as Boolean)",
                                      sink, true);
             for (int line = 0; line < 100; ++line) {
                 w.call("Write(data as String)", host().string("line " + std::to_string(line) + " of the log\n"));
                 for (int i = 0; flushEveryLine && i < 1 + extraFlushes; ++i)
                     w.call("Flush");
             }
             w.call("Close");
             return sink.as<BinaryStream>()->data.size();
         };
         const size_t unflushed = compressed(false, 0);
         const size_t flushed = compressed(true, 0);
         EXPECT_GT(flushed, unflushed);
         EXPECT_LE(flushed - unflushed, 100u * 16) << "a few bytes per Flush";
         EXPECT_EQ(compressed(true, 2), flushed) << "a Flush with nothing new adds nothing";
     }},
    {"limits.md, compression; reference.md, Level", "a writer's header is the same at every level: no time, no name",
     [] {
         for (int32_t level : {0, 1, 6, 9}) {
             SCOPED_TRACE(level);
             Object sink = host().make<BinaryStream>();
             Object w = host().create("ZStreamWriter", "Constructor(writer as BinaryStream,includeGZHeader as Boolean)",
                                      sink, true);
             w.set("Level", level);
             w.call("Write(data as String)", host().string(some_text()));
             w.call("Close");
             EXPECT_EQ(sink.as<BinaryStream>()->data.substr(0, 10),
                       std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x0b", 10));
         }
     }},
    {"limits.md, every number; reference.md, ModificationTime", "a time from 2038-01-19 03:14:08 UTC on reads negative",
     [] {
         for (uint32_t time : {0x7fffffffu, 0x80000000u}) {
             Object r = reader_over(GzipMember{.data = "x", .mtime = time}.bytes());
             EXPECT_EQ(r.get<int32_t>("ModificationTime"), static_cast<int32_t>(time));
             EXPECT_EQ(r.get<int32_t>("ModificationTime") < 0, time == 0x80000000u);
         }
     }},
    {"limits.md, every number; reference.md, Name", "a stored name keeps its first 4,096 bytes; the data still reads",
     [] {
         const std::string name(5000, 'n');
         Object r = reader_over(GzipMember{.data = some_text(), .flags = kFlagName, .name = name}.bytes());
         EXPECT_EQ(r.get<String>("Name").view(), name.substr(0, 4096));
         EXPECT_EQ(r.call<String>(kRead, static_cast<int32_t>(some_text().size() + 1)).view(), some_text());
         EXPECT_EQ(r.call<int32_t>(kLastError), 0);
     }},
    {"limits.md, what counts as gzip", "the header CRC is skipped, not checked",
     [] {
         const GzipMember member{.data = some_text(), .flags = kFlagHeaderCrc | kFlagName, .name = "crc.txt"};
         std::string header = member.header();
         header.back() ^= 0x55;
         Object r = reader_over(header + member.bytes().substr(header.size()));
         EXPECT_EQ(r.get<String>("Name").view(), "crc.txt");
         EXPECT_EQ(r.call<String>(kRead, static_cast<int32_t>(some_text().size() + 1)).view(), some_text());
         EXPECT_EQ(r.call<int32_t>(kLastError), 0);
     }},
    {"reference.md, Name, Comment", "a forward Seek past the end of a member answers the next member's name",
     [] {
         const GzipMember first{.data = some_text(), .flags = kFlagName, .name = "first.txt"};
         const GzipMember second{.data = "the second member", .flags = kFlagName, .name = "second.txt"};
         Object r = reader_over(first.bytes() + second.bytes());
         EXPECT_EQ(r.get<String>("Name").view(), "first.txt");
         r.call(kSeek, static_cast<int32_t>(first.data.size() + 4), false);
         EXPECT_EQ(r.call<int32_t>(kLastError), 0);
         EXPECT_EQ(r.get<String>("Name").view(), "second.txt");
         EXPECT_EQ(r.call<String>(kRead, 6).view(), "second");

         // ReadBlock fills 4096-byte blocks: the block that reaches the first member's end
         // reads the next header.
         Object blocks = reader_over(first.bytes() + second.bytes());
         int32_t delivered = 0;
         for (int calls = 0; calls < 1000 && delivered < static_cast<int32_t>(first.data.size()); ++calls)
             delivered += blocks.call<int32_t>("ReadBlock() as Integer");
         EXPECT_EQ(blocks.get<String>("Name").view(), "second.txt");
     }},
};

} // namespace

class ManualClaims : public ManualTest, public ::testing::WithParamInterface<Claim> {};

TEST_P(ManualClaims, HoldsOfThePlugIns)
{
    SCOPED_TRACE(std::string(GetParam().page) + ": " + GetParam().claim);
    GetParam().check();
    std::remove(scratch("claims_plain.txt").c_str());
    std::remove(scratch("claims_short.gz").c_str());
    std::remove(scratch("claims_cut.gz").c_str());
    std::remove(scratch("claims_made.gz").c_str());
}

INSTANTIATE_TEST_SUITE_P(Pages, ManualClaims, ::testing::ValuesIn(kClaims));
