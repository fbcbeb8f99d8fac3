// Claims of the manual that are easy to get wrong, each driven through the classes:
// the row names the page that makes it.
#include <filesystem>
#include <functional>
#include <vector>

#include "files.h"
#include "manual_fixture.h"
#include "stream_declarations.h"
#include "manual_text.h"
#include "zlib_data.h"

using namespace plughost;

namespace {

// Compresses with the plug-in's own writer. The final true selects gzip rather than bare deflate,
// and the data is taken after Close because the trailer is written there.
std::string gzip_of(const std::string &text)
{
    Object sink = host().make<BinaryStream>();
    Object w = host().create("ZStreamWriter", kWriterToBinaryStream, sink, true);
    w.call(kWrite, host().string(text));
    w.call("Close");
    return sink.as<BinaryStream>()->data;
}

// Reads gzip data through a reader object whose third Read answers nothing (with
// `lastError` from its LastError), or whose second answers more than asked;
// answers the stream's LastError.
int32_t read_through(int32_t lastError, bool oversize = false)
{
    Object channel = host().make<ScriptedReader>(gzip_of(some_text()));
    // Small blocks spread the compressed data over several Reads. The constructor uses up the
    // first, so the second and third happen inside the kRead call below.
    channel.as<ScriptedReader>()->blockSizes = {1000};
    if (oversize) {
        channel.as<ScriptedReader>()->oversizeAtCall = 2;
    } else {
        channel.as<ScriptedReader>()->failAtCall = 3;
        // Decides the outcome: 0 gives -5, a plain early end, and 5 gives -1, a failed channel.
        // 65536 has its low 16 bits clear, so it counts as 0 and also gives -5.
        channel.as<ScriptedReader>()->failCode = lastError;
    }
    Object r = host().create("ZStreamReader", kReaderFromChannel, channel);
    // Asks for 100 bytes more than the text holds, so that the reader cannot be satisfied before
    // it meets the scripted failure.
    r.call<String>(kRead, static_cast<int32_t>(some_text().size() + 100));
    return r.call<int32_t>(kLastError);
}

// A reader over `bytes` from a file, as a program reading a .gz made elsewhere.
Object reader_over(const std::string &bytes)
{
    // Each call overwrites the same scratch file, so finish with one reader before making the
    // next.
    write_file(scratch("claims_made.gz"), bytes);
    return host().create("ZStreamReader", kReaderFromFile, host().folder_item(scratch("claims_made.gz")));
}

// Bits of the gzip header's flag byte; combine them with | to ask for both fields.
constexpr int kFlagHeaderCrc = 0x02, kFlagName = 0x08;

// The manual's read loop without its check inside the loop, so that EOF alone has to
// end it; capped so that a loop that would never end fails instead.
struct LoopEnd {
    std::string data;
    // Stays false if the read loop hit its cap, which is how a loop that does not end shows up.
    bool eof = false;
    int32_t lastError = 0;
};
LoopEnd read_loop(const Object &r)
{
    LoopEnd end;
    // EOF is asked before each Read, so a reader that failed in its constructor is not read at
    // all. The cap allows 1000 * 4096 = 4096000 bytes, which a test's data must stay below.
    for (int reads = 0; reads < 1000 && !r.call<bool>(kEOF); ++reads)
        end.data += r.call<String>(kRead, 4096).view();
    end.eof = r.call<bool>(kEOF);
    end.lastError = r.call<int32_t>(kLastError);
    return end;
}

// The loop ends on a failure and the failure stays: EOF true, the code kept, and a
// further Read answers nothing.
void expect_failed_for_good(const Object &r, const LoopEnd &end, int32_t code)
{
    // Needs the same reader that produced `end`. The state after the loop is checked first, since
    // the further Read that follows could itself change it.
    EXPECT_TRUE(end.eof) << "the loop did not end";
    EXPECT_EQ(end.lastError, code);
    EXPECT_EQ(r.call<String>(kRead, 4096).view(), "");
    EXPECT_TRUE(r.call<bool>(kEOF));
    EXPECT_EQ(r.call<int32_t>(kLastError), code);
}

bool starts_with(const std::string &text, const std::string &prefix)
{
    // A text shorter than the prefix compares unequal, and an empty prefix matches, so a caller
    // that needs data to have arrived must check that separately.
    return text.compare(0, prefix.size(), prefix) == 0;
}

// ZStreamReader and ZStream over the same file: the two classes that read.
std::vector<Object> readers_of_file(const std::string &path)
{
    // Both objects have the file open at the same time, each with its own position, so a check can
    // run over them in turn.
    return {host().create("ZStreamReader", kReaderFromFile, host().folder_item(path)),
            host().create("ZStream", kOverFile, host().folder_item(path), false)};
}

// A reader object whose LastError answers a failure after every Read that delivered
// bytes, and 0 at the end, as the contract allows.
class ComplainingReader : public ScriptedReader {
public:
    using ScriptedReader::ScriptedReader;
    HostString read(int32_t count) override
    {
        const size_t before = position;
        HostString piece = ScriptedReader::read(count);
        // Judged by how far the script's position moved, so an empty or nil answer resets it and
        // the LastError after it is 0.
        delivered = position > before;
        return piece;
    }
    // The 7 stands for an arbitrary failure: a reader that looked at it after a successful Read
    // would stop early.
    int32_t last_error() override { return delivered ? 7 : 0; }

private:
    bool delivered = false;
};

// Text that deflate cannot shrink much, so that its output fills blocks quickly.
std::string noise(size_t size)
{
    std::string bytes(size, '\0');
    uint32_t x = 12345;
    for (char &c : bytes) {
        // Unsigned arithmetic wraps, so the sequence is well defined, and the fixed seed gives the
        // same bytes in every run. The top byte is taken because the low bits of such a generator
        // repeat after short periods.
        x = x * 1103515245 + 12345;
        c = static_cast<char>(x >> 24);
    }
    return bytes;
}

// A gzip writer over a sink that shows what reached it so far: a writer object of the
// program's own or a BinaryStream (a file shows it only from Flush on: before, its bytes
// may still wait in the C library's buffer).
struct Sink {
    std::string label;
    Object writer;
    // Can be called at any stage of writing; it fetches the current content anew each time.
    std::function<std::string()> received;
};
Sink file_sink()
{
    const std::string path = scratch("claims_made.gz");
    return {"a file", host().create("ZStreamWriter", kWriterToFile, host().folder_item(path)),
            [path] { return read_file(path); }};
}
std::vector<Sink> object_sinks()
{
    std::vector<Sink> sinks;
    Object channel = host().make<ScriptedWriter>();
    sinks.push_back({"a writer object", host().create("ZStreamWriter", kWriterToChannel, channel),
                     [channel] { return channel.as<ScriptedWriter>()->data; }});
    Object stream = host().make<BinaryStream>();
    sinks.push_back({"a BinaryStream", host().create("ZStreamWriter", kWriterToBinaryStream, stream, true),
                     [stream] { return stream.as<BinaryStream>()->data; }});
    return sinks;
}

// The two strings only label a failure; the function does its own expectations and takes no
// arguments, so a row must build everything it uses.
struct Claim {
    const char *page;
    const char *claim;
    std::function<void()> check;
};

// Rows do not depend on each other. Those that need files use the scratch names which the test
// removes after each row, so a new scratch name has to be added to that list too.
const Claim kClaims[] = {
    {"reference.md, Seek; errors.md, -1 of Seek", "a seek past the end of passed-through file input succeeds",
     [] {
         write_file(scratch("claims_plain.txt"), "plain text, not gzip");
         Object r = host().create("ZStreamReader", kReaderFromFile, host().folder_item(scratch("claims_plain.txt")));
         r.call(kSeek, 100, false);
         EXPECT_EQ(r.call<int32_t>(kLastError), 0);
         // The text is 20 bytes long, yet Position becomes 100: a seek in passed-through input is
         // not clamped to the file's size. The end shows at the next Read.
         EXPECT_EQ(r.get<int32_t>("Position"), 100);
         EXPECT_EQ(r.call<String>(kRead, 10).view(), "");
         EXPECT_TRUE(r.call<bool>(kEOF));
     }},
    {"reference.md, Seek; errors.md, -1 of Seek", "a forward seek past the end of gzip data fails where the data ends",
     [] {
         write_file(scratch("claims_short.gz"), gzip_of("eleven byte"));
         Object r = host().create("ZStreamReader", kReaderFromFile, host().folder_item(scratch("claims_short.gz")));
         r.call(kSeek, 100, false);
         EXPECT_EQ(r.call<int32_t>(kLastError), -1);
         // A forward seek in gzip data has to decompress its way there, so it stops after the 11
         // bytes that exist, and Position says how far it came.
         EXPECT_EQ(r.get<int32_t>("Position"), 11);
     }},
    {"reference.md, Seek", "a backward seek over a cut file reads again from the start",
     [] {
         const std::string gz = gzip_of(some_text());
         write_file(scratch("claims_cut.gz"), gz.substr(0, gz.size() / 2));
         Object r = host().create("ZStreamReader", kReaderFromFile, host().folder_item(scratch("claims_cut.gz")));
         const String first = r.call<String>(kRead, static_cast<int32_t>(some_text().size()));
         EXPECT_EQ(r.call<int32_t>(kLastError), -5);
         EXPECT_TRUE(r.call<bool>(kEOF));
         // The Read that met the cut still delivered what could be decompressed, and Position
         // counts exactly those bytes.
         EXPECT_EQ(r.get<int32_t>("Position"), static_cast<int32_t>(first.view().size()));
         // Going back to 0 restarts decompression from the beginning of the file, which is why it
         // clears both the -5 and EOF.
         r.call(kSeek, 0, false);
         EXPECT_EQ(r.call<int32_t>(kLastError), 0);
         EXPECT_FALSE(r.call<bool>(kEOF));
         EXPECT_EQ(r.call<String>(kRead, 20).view(), some_text().substr(0, 20));
     }},
    {"reference.md, the reader constructors", "the constructor calls Read with 16384, then LastError",
     [] {
         Object channel = host().make<ScriptedReader>(gzip_of(some_text()));
         Object r = host().create("ZStreamReader", kReaderFromChannel, channel);
         // The constructor has to read at once to recognise the input. It asks for LastError even
         // though bytes came; the row with ComplainingReader shows that such an answer has no
         // effect.
         EXPECT_EQ(channel.as<ScriptedReader>()->calls, (std::vector<std::string>{"Read", "LastError"}));
         EXPECT_EQ(channel.as<ScriptedReader>()->readCounts, std::vector<int32_t>{16384});
     }},
    {"reference.md, a reader object of your own", "an empty answer before the trailer ends the stream with -5",
     [] { EXPECT_EQ(read_through(0), -5); }},
    {"reference.md, a reader object of your own",
     "on gzip input an empty answer is the end for good: -5 or -3 in a member, the reader asked no more",
     [] {
         // complete; cut inside the deflate data; cut inside the trailer
         const std::string whole = gzip_of(some_text());
         // The trailer is 8 bytes, a CRC and a length. Dropping 4 keeps the deflate data whole and
         // cuts into the length, so the code is -3, while a cut at 5000 falls in the deflate data
         // and gives -5.
         const std::pair<std::string, int32_t> inputs[] = {
             {whole, 0}, {whole.substr(0, 5000), -5}, {whole.substr(0, whole.size() - 4), -3}};
         for (const auto &[gz, code] : inputs) {
             Object channel = host().make<ScriptedReader>(gz);
             Object r = host().create("ZStreamReader", kReaderFromChannel, channel);
             const LoopEnd end = read_loop(r);
             EXPECT_EQ(end.lastError, code);
             // Counted after the loop has met the end; the two Reads that follow must be answered
             // without asking the channel again.
             const size_t asked = channel.as<ScriptedReader>()->readCounts.size();
             r.call<String>(kRead, 4096);
             r.call<String>(kRead, 4096);
             EXPECT_EQ(channel.as<ScriptedReader>()->readCounts.size(), asked);
         }
     }},
    {"reference.md, a reader object of your own", "nil is the end as the empty string is",
     [] {
         const std::string gz = gzip_of(some_text());
         for (const std::string &input : {gz, gz.substr(0, gz.size() / 2)}) {
             Object channel = host().make<ScriptedReader>(input);
             channel.as<ScriptedReader>()->nilAtEnd = true;
             Object r = host().create("ZStreamReader", kReaderFromChannel, channel);
             const LoopEnd end = read_loop(r);
             EXPECT_TRUE(end.eof);
             // The size tells the two inputs apart: the full one ends cleanly, the half one with
             // -5.
             EXPECT_EQ(end.lastError, input.size() == gz.size() ? 0 : -5);
             EXPECT_TRUE(starts_with(some_text(), end.data));
         }
     }},
    {"reference.md, a reader object of your own", "its LastError is not looked at after a Read that delivered bytes",
     [] {
         for (const std::string &input : {gzip_of(some_text()), some_text()}) {
             Object channel = host().make<ComplainingReader>(input);
             // Several blocks are needed so that the complaint comes up repeatedly, not just at
             // the constructor's Read.
             channel.as<ComplainingReader>()->blockSizes = {1000};
             Object r = host().create("ZStreamReader", kReaderFromChannel, channel);
             EXPECT_EQ(r.call<int32_t>(kLastError), 0);
             const LoopEnd end = read_loop(r);
             EXPECT_EQ(end.data, some_text());
             EXPECT_EQ(end.lastError, 0);
         }
     }},
    {"reference.md, a reader object of your own", "input passed through is read on after an empty answer",
     [] {
         Object channel = host().make<ScriptedReader>("plain text that arrives in two parts");
         // The constructor takes the first ten bytes, "plain text". The next Read on the channel
         // answers empty, and the remaining 26 bytes come after it.
         channel.as<ScriptedReader>()->blockSizes = {10};
         channel.as<ScriptedReader>()->failAtCall = 2;
         channel.as<ScriptedReader>()->failCode = 0; // the second Read answers empty, with no failure
         Object r = host().create("ZStreamReader", kReaderFromChannel, channel);
         std::string got;
         // Runs by byte count and does not ask EOF, because the point is to go on past an empty
         // answer. All 36 bytes must arrive within 100 Reads.
         for (int reads = 0; reads < 100 && got.size() < 36; ++reads)
             got += r.call<String>(kRead, 100).view();
         EXPECT_EQ(got, "plain text that arrives in two parts");
         EXPECT_EQ(r.call<int32_t>(kLastError), 0);
     }},
    {"reference.md, a reader object of your own", "a non-zero LastError after an empty answer is a failure, -1",
     [] { EXPECT_EQ(read_through(5), -1); }},
    {"reference.md, a reader object of your own", "only the low 16 bits of LastError count: 65536 is no error",
     [] { EXPECT_EQ(read_through(65536), -5); }},
    {"reference.md, a reader object of your own", "an answer longer than asked is a failure, -1",
     [] { EXPECT_EQ(read_through(0, true), -1); }},
    {"reference.md, Write, Flush", "a small write to a full disk fails only at Flush or Close",
     [] {
#if !defined(_WIN32)
         FileSizeLimit headerOnly(10); // the disk fills up right after the header
         Object w = host().create("ZStreamWriter", kWriterToFile, host().folder_item(scratch("claims_made.gz")));
         EXPECT_EQ(w.call<int32_t>(kLastError), 0);
         w.call(kWrite, host().string("a small write"));
         // No error yet: the few compressed bytes are still buffered and have not reached the
         // file.
         EXPECT_EQ(w.call<int32_t>(kLastError), 0);
         w.call("Close");
         EXPECT_EQ(w.call<int32_t>(kLastError), -1);

         // reference.md, Flush: the failure shows at Flush, and Close then fails too.
         Object flushed = host().create("ZStreamWriter", kWriterToFile, host().folder_item(scratch("claims_short.gz")));
         // The size limit is still in force here, since it lasts as long as the headerOnly object.
         flushed.call(kWrite, host().string("a small write"));
         flushed.call("Flush");
         EXPECT_EQ(flushed.call<int32_t>(kLastError), -1);
         flushed.call("Close");
         EXPECT_EQ(flushed.call<int32_t>(kLastError), -1);
#else
         GTEST_SKIP() << "no file size limit on Windows";
#endif
     }},
    {"tasks.md, flush a log; reference.md, Flush", "each Flush costs a few bytes; one with nothing new costs none",
     [] {
         auto compressed = [](bool flushEveryLine, int extraFlushes) {
             Object sink = host().make<BinaryStream>();
             Object w = host().create("ZStreamWriter", kWriterToBinaryStream, sink, true);
             for (int line = 0; line < 100; ++line) {
                 w.call(kWrite, host().string("line " + std::to_string(line) + " of the log\n"));
                 // Flushes after a line are 0 without flushEveryLine and otherwise 1 +
                 // extraFlushes, so (true, 2) makes three per line, of which the last two have
                 // nothing new to send.
                 for (int i = 0; flushEveryLine && i < 1 + extraFlushes; ++i)
                     w.call("Flush");
             }
             w.call("Close");
             return sink.as<BinaryStream>()->data.size();
         };
         const size_t unflushed = compressed(false, 0);
         const size_t flushed = compressed(true, 0);
         EXPECT_GT(flushed, unflushed);
         // 16 bytes for each of the 100 flushes, 1600 in total, is the most the difference may be.
         EXPECT_LE(flushed - unflushed, 100u * 16) << "a few bytes per Flush";
         EXPECT_EQ(compressed(true, 2), flushed) << "a Flush with nothing new adds nothing";
     }},
    {"reference.md, what a writer writes, Level", "a writer's header is the same at every level: no time, no name",
     [] {
         for (int32_t level : {0, 1, 6, 9}) {
             SCOPED_TRACE(level);
             Object sink = host().make<BinaryStream>();
             Object w = host().create("ZStreamWriter", kWriterToBinaryStream, sink, true);
             // The header has already gone to the sink in the constructor, so a level set here
             // comes too late to show in it.
             w.set("Level", level);
             w.call(kWrite, host().string(some_text()));
             w.call("Close");
             // The expected string needs its length, because the literal contains NUL bytes.
             EXPECT_EQ(sink.as<BinaryStream>()->data.substr(0, 10),
                       std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x0b", 10));
         }
     }},
    {"limits.md, every number; reference.md, ModificationTime", "a time from 2038-01-19 03:14:08 UTC on reads negative",
     [] {
         // The last second that fits a signed 32-bit number and the one after it: 0x80000000 reads
         // as -2147483648.
         for (uint32_t time : {0x7fffffffu, 0x80000000u}) {
             Object r = reader_over(GzipMember{.data = "x", .mtime = time}.bytes());
             EXPECT_EQ(r.get<int32_t>("ModificationTime"), static_cast<int32_t>(time));
             EXPECT_EQ(r.get<int32_t>("ModificationTime") < 0, time == 0x80000000u);
         }
     }},
    {"reference.md, Name", "a stored name comes as stored: gzip's UTF-8 and Python's ISO 8859-1 alike",
     [] {
         for (const std::string name : {"caf\xc3\xa9.txt", "caf\xe9.txt"}) {
             Object r = reader_over(GzipMember{.data = some_text(), .flags = kFlagName, .name = name}.bytes());
             // The bytes are compared as they are, so a conversion to either encoding would break
             // one of the two names.
             EXPECT_EQ(r.get<String>("Name").view(), name);
         }
     }},
    {"limits.md, every number; reference.md, Name", "a stored name keeps its first 4,096 bytes; the data still reads",
     [] {
         const std::string name(5000, 'n');
         Object r = reader_over(GzipMember{.data = some_text(), .flags = kFlagName, .name = name}.bytes());
         EXPECT_EQ(r.get<String>("Name").view(), name.substr(0, 4096));
         // One byte more than the text is requested, so the Read has to go past the data into the
         // trailer, and surplus output would show.
         EXPECT_EQ(r.call<String>(kRead, static_cast<int32_t>(some_text().size() + 1)).view(), some_text());
         EXPECT_EQ(r.call<int32_t>(kLastError), 0);
     }},
    {"reference.md, what a reader accepts", "the header CRC is skipped, not checked",
     [] {
         const GzipMember member{.data = some_text(), .flags = kFlagHeaderCrc | kFlagName, .name = "crc.txt"};
         std::string header = member.header();
         // The header CRC is the last field of the header, after the name, so this damages the
         // checksum and leaves the name readable.
         header.back() ^= 0x55;
         // Joins the altered header to the untouched rest of the member, which starts at the same
         // offset because the header's length did not change.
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
         // Lands 4 bytes into the second member, past "the ", so the Read below starts at
         // "second". Getting there means passing the first trailer and the second header.
         r.call(kSeek, static_cast<int32_t>(first.data.size() + 4), false);
         EXPECT_EQ(r.call<int32_t>(kLastError), 0);
         EXPECT_EQ(r.get<String>("Name").view(), "second.txt");
         EXPECT_EQ(r.call<String>(kRead, 6).view(), "second");

         // ReadBlock fills 4096-byte blocks: the block that reaches the first member's end
         // reads the next header.
         Object blocks = reader_over(first.bytes() + second.bytes());
         int32_t delivered = 0;
         // Stops once the first member's bytes have been delivered; the cap keeps a ReadBlock that
         // returns 0 from looping for good.
         for (int calls = 0; calls < 1000 && delivered < static_cast<int32_t>(first.data.size()); ++calls)
             delivered += blocks.call<int32_t>(kReadBlock);
         EXPECT_EQ(blocks.get<String>("Name").view(), "second.txt");
     }},
    {"errors.md, after a read loop; reference.md, EOF", "corrupt data ends the loop: EOF true, LastError -3 kept",
     [] {
         const std::string gz = gzip_of(some_text());
         std::string badCrc = gz, badDeflate = gz;
         // The eighth byte from the end is the first byte of the stored CRC, so the deflate data
         // stays intact.
         badCrc[badCrc.size() - 8] ^= 1;
         badDeflate.replace(gz.size() / 2, 32, 32, '\xff');
         for (const std::string &damaged : {badCrc, badDeflate}) {
             write_file(scratch("claims_damaged.gz"), damaged);
             for (const Object &r : readers_of_file(scratch("claims_damaged.gz"))) {
                 const LoopEnd end = read_loop(r);
                 expect_failed_for_good(r, end, -3);
                 // A wrong CRC is noticed only at the trailer, when the whole text has already
                 // been handed out. Broken deflate data stops somewhere in the middle, so its
                 // length is not checked.
                 if (damaged == badCrc) {
                     EXPECT_EQ(end.data, some_text()) << "all the data came, unchecked";
                 }
             }
         }
     }},
    {"errors.md, after a read loop; reference.md, EOF",
     "a channel that fails ends the loop: EOF true, LastError -1 kept",
     [] {
         // gzip input, and plain text whose reader fails right after its last bytes
         const int afterTheLastBytes = static_cast<int>(some_text().size() + 999) / 1000 + 1;
         for (const std::string &input : {gzip_of(some_text()), some_text()}) {
             Object channel = host().make<ScriptedReader>(input);
             channel.as<ScriptedReader>()->blockSizes = {1000};
             channel.as<ScriptedReader>()->failAtCall = input == some_text() ? afterTheLastBytes : 3;
             Object r = host().create("ZStreamReader", kReaderFromChannel, channel);
             const LoopEnd end = read_loop(r);
             expect_failed_for_good(r, end, -1);
             EXPECT_TRUE(starts_with(some_text(), end.data)) << "the bytes delivered are the start of the data";
         }
     }},
    {"errors.md, after a read loop; reference.md, the reader constructors",
     "a first header cut short shows right after the constructor: -3, EOF true, the loop reads nothing",
     [] {
         const std::string gz = gzip_of(some_text());
         // A gzip header is at least 10 bytes, so cuts of 1 to 9 all fall inside it. Even one byte
         // is treated as a gzip header cut short and not passed through as plain data.
         for (size_t cut = 1; cut < 10; ++cut) {
             SCOPED_TRACE(cut);
             write_file(scratch("claims_cut_header.gz"), gz.substr(0, cut));
             for (const Object &r : readers_of_file(scratch("claims_cut_header.gz"))) {
                 EXPECT_EQ(r.call<int32_t>(kLastError), -3);
                 EXPECT_FALSE(r.get<bool>("PassThrough"));
                 expect_failed_for_good(r, read_loop(r), -3);
                 EXPECT_EQ(r.get<int32_t>("Position"), -1);
                 // Unlike the file cut within its deflate data, which can be rewound, a stream
                 // whose first header failed has no start to return to.
                 r.call(kSeek, 0, false);
                 EXPECT_EQ(r.call<int32_t>(kLastError), -1) << "a failed stream refuses every seek";
                 EXPECT_TRUE(r.call<bool>(kEOF));
                 r.call("Close");
                 // The refused seek had set LastError to -1; Close brings back the -3 that first
                 // broke the stream.
                 EXPECT_EQ(r.call<int32_t>(kLastError), -3) << "the object was Open: Close keeps the failure";
             }
             Object channel = host().make<ScriptedReader>(gz.substr(0, cut));
             Object overChannel = host().create("ZStreamReader", kReaderFromChannel, channel);
             EXPECT_EQ(overChannel.call<int32_t>(kLastError), -3);
             EXPECT_TRUE(overChannel.call<bool>(kEOF));
         }
     }},
    {"errors.md, after a read loop; reference.md, the reader constructors",
     "a folder to read: -1 right after the constructor with EOF true on Linux; on Windows it does not open, 1",
     [] {
         std::filesystem::create_directories(scratch("claims_folder"));
         for (const Object &r : readers_of_file(scratch("claims_folder"))) {
#ifdef _WIN32
             EXPECT_EQ(r.call<int32_t>(kLastError), 1);
             EXPECT_TRUE(r.call<bool>(kEOF)) << "a Failed object";
#else
             // Linux lets a folder be opened for reading and fails at the first read, so the code
             // is that of a read failure and not the 1 of a file that does not open.
             EXPECT_EQ(r.call<int32_t>(kLastError), -1);
             expect_failed_for_good(r, read_loop(r), -1);
#endif
         }
     }},
    {"errors.md, after a read loop; reference.md, EOF",
     "a file that cannot be opened answers EOF true: the loop ends at once, LastError 1",
     [] {
         for (const Object &r : readers_of_file(scratch("claims_no_such_file.gz"))) {
             EXPECT_EQ(r.call<int32_t>(kLastError), 1);
             EXPECT_TRUE(r.call<bool>(kEOF));
             // Nil, not an empty string: nothing was opened, so there is no stream that could have
             // ended.
             EXPECT_TRUE(r.call<String>(kRead, 4096).is_nil());
             EXPECT_EQ(r.call<int32_t>(kLastError), 1);
         }
     }},
    {"reference.md, Seek", "a Seek that succeeds clears EOF: passed-through input reads again",
     [] {
         write_file(scratch("claims_plain.txt"), some_text());
         for (const Object &r : readers_of_file(scratch("claims_plain.txt"))) {
             EXPECT_EQ(read_loop(r).data, some_text());
             EXPECT_TRUE(r.call<bool>(kEOF));
             // EOF was reached without an error, so this differs from the failed streams above:
             // going back to 0 makes the whole text readable again.
             r.call(kSeek, 0, false);
             EXPECT_EQ(r.call<int32_t>(kLastError), 0);
             EXPECT_FALSE(r.call<bool>(kEOF));
             const LoopEnd again = read_loop(r);
             EXPECT_EQ(again.data, some_text());
             EXPECT_EQ(again.lastError, 0);
         }
     }},
    {"reference.md, Seek",
     "a refused Seek loses nothing: the next Read goes on where the last stopped",
     [] {
         for (const std::string &input : {some_text(), gzip_of(some_text())}) {
             Object channel = host().make<ScriptedReader>(input);
             Object r = host().create("ZStreamReader", kReaderFromChannel, channel);
             EXPECT_EQ(r.call<String>(kRead, 10).view(), some_text().substr(0, 10));
             // The input comes from a channel, which cannot be rewound. The refusal is reported in
             // LastError, while Position and EOF keep their values.
             r.call(kSeek, 0, false);
             EXPECT_EQ(r.call<int32_t>(kLastError), -1);
             EXPECT_EQ(r.get<int32_t>("Position"), 10);
             EXPECT_FALSE(r.call<bool>(kEOF));
             EXPECT_EQ(r.call<String>(kRead, 10).view(), some_text().substr(10, 10));
             const LoopEnd end = read_loop(r);
             EXPECT_EQ(end.data, some_text().substr(20));
             // The reads after the refused Seek also clear its -1, so the loop ends with 0.
             EXPECT_EQ(end.lastError, 0);
         }
     }},
    {"reference.md, Read; errors.md, after a read loop",
     "the Read that meets a cut or a bad CRC answers bytes together with the code",
     [] {
         const std::string gz = gzip_of(some_text());
         std::string badCrc = gz;
         badCrc[badCrc.size() - 8] ^= 1;
         for (const auto &[bytes, code] : {std::pair{gz.substr(0, gz.size() / 2), -5}, std::pair{badCrc, -3}}) {
             Object r = reader_over(bytes);
             std::string kept;
             String piece;
             // Stops on either sign, like a careful program would. `piece` is declared outside the
             // loop because the last answer, the one that came with the failure, is examined
             // afterwards; assigning it first also keeps its bytes alive while they are appended.
             while (!r.call<bool>(kEOF) && r.call<int32_t>(kLastError) == 0)
                 kept += (piece = r.call<String>(kRead, 4096)).view();
             EXPECT_EQ(r.call<int32_t>(kLastError), code);
             EXPECT_FALSE(piece.view().empty()) << "the failing Read delivered nothing";
             EXPECT_TRUE(starts_with(some_text(), kept));
         }
     }},
    {"reference.md, the writer constructors",
     "a gzip writer's 10-byte header reaches a writer object or a BinaryStream at the constructor",
     [] {
         for (const Sink &sink : object_sinks()) {
             SCOPED_TRACE(sink.label);
             // Checked before a single Write, so these 10 bytes can only come from the
             // constructor.
             EXPECT_EQ(sink.received().size(), 10u);
             sink.writer.call("Close");
         }
     }},
    {"reference.md, the writer constructors", "bare deflate reaches the sink with the first deflate output, not before",
     [] {
         Object stream = host().make<BinaryStream>();
         Object w = host().create("ZStreamWriter", kWriterToBinaryStream, stream, false);
         w.call(kWrite, host().string("a little"));
         // Bare deflate has no header to send, and this small text is held back until Flush forces
         // it out.
         EXPECT_TRUE(stream.as<BinaryStream>()->data.empty());
         w.call("Flush");
         EXPECT_FALSE(stream.as<BinaryStream>()->data.empty());
         w.call("Close");
     }},
    {"reference.md, Write, Flush, Close",
     "output goes out in 16 KiB pieces as they fill; Flush hands out the rest, Close the trailer",
     [] {
         // A file is left out because the C library's buffer would hide when the writer hands over
         // its pieces.
         for (const Sink &sink : object_sinks()) {
             SCOPED_TRACE(sink.label);
             const Object &w = sink.writer;
             w.call(kWrite, host().string("a line\n"));
             EXPECT_EQ(sink.received().size(), 10u) << "a small write waits in the writer";
             w.call(kWrite, host().string(noise(100000)));
             const size_t sent = sink.received().size();
             // After the 10 header bytes the sink holds whole pieces of 16384 only. At least five
             // must have gone, 10 + 81920 = 81930 bytes, which 100000 bytes of noise reach because
             // they barely shrink.
             EXPECT_EQ((sent - 10) % 16384, 0u);
             EXPECT_GE(sent, 10u + 5 * 16384) << "full pieces went out while writing";
             w.call("Close");
         }
     }},
    {"reference.md, Write, Flush, Close", "a file holds everything written from Flush on, and the member from Close",
     [] {
         std::vector<Sink> sinks = object_sinks();
         sinks.push_back(file_sink());
         for (const Sink &sink : sinks) {
             SCOPED_TRACE(sink.label);
             const Object &w = sink.writer;
             w.call(kWrite, host().string(noise(100000)));
             w.call("Flush");
             // CompressedSize counts the deflate data alone, so the 10 header bytes are added to
             // compare it with the sink.
             EXPECT_EQ(sink.received().size(), 10u + static_cast<size_t>(w.get<int32_t>("CompressedSize")));
             w.call("Close");
             // 18 is the 10-byte header plus the 8-byte trailer. CompressedSize is read again
             // because Close still adds the end of the deflate data.
             EXPECT_EQ(sink.received().size(), 18u + static_cast<size_t>(w.get<int32_t>("CompressedSize")));
         }
     }},
    {"reference.md, Seek", "a new reader over a half-read channel passes the compressed tail through, LastError 0",
     [] {
         const std::string gz = gzip_of(some_text());
         Object channel = host().make<ScriptedReader>(gz);
         channel.as<ScriptedReader>()->blockSizes = {1000};
         Object first = host().create("ZStreamReader", kReaderFromChannel, channel);
         first.call<String>(kRead, 100);
         // The first reader has already taken the gzip header from the channel, so this one starts
         // in the middle of the compressed data, finds no gzip signature and hands the bytes on
         // unchanged.
         Object again = host().create("ZStreamReader", kReaderFromChannel, channel);
         const LoopEnd end = read_loop(again);
         EXPECT_TRUE(again.get<bool>("PassThrough"));
         EXPECT_EQ(end.lastError, 0);
         EXPECT_FALSE(starts_with(some_text(), end.data.substr(0, 100)));
         // The data must be shorter than the whole file and equal to its end, which proves that
         // bytes were skipped at the front and none altered after that.
         EXPECT_TRUE(gz.size() > end.data.size() && gz.compare(gz.size() - end.data.size(), end.data.size(), end.data) == 0)
             << "the tail of the compressed bytes, as data";
     }},
};

} // namespace

class ManualClaims : public ManualTest, public ::testing::WithParamInterface<Claim> {};

TEST_P(ManualClaims, HoldsOfThePlugIns)
{
    // The tests are merely numbered, so this is what tells which page and claim a failure belongs
    // to.
    SCOPED_TRACE(std::string(GetParam().page) + ": " + GetParam().claim);
    // A skip or a fatal check inside the function returns from that function alone, so the removal
    // below still runs. The objects it made are gone by then and no longer hold the files open.
    GetParam().check();
    // The full list runs after every row; removing a file that the row did not make just returns
    // an error, which is ignored.
    std::remove(scratch("claims_plain.txt").c_str());
    std::remove(scratch("claims_short.gz").c_str());
    std::remove(scratch("claims_cut.gz").c_str());
    std::remove(scratch("claims_made.gz").c_str());
    std::remove(scratch("claims_damaged.gz").c_str());
    std::remove(scratch("claims_cut_header.gz").c_str());
    // Returns false when there is no such folder, and would throw if the folder were not empty.
    std::filesystem::remove(scratch("claims_folder"));
}

INSTANTIATE_TEST_SUITE_P(Pages, ManualClaims, ::testing::ValuesIn(kClaims));

// getting-started.md, when it does not work: a plug-in built for another processor
// (the ARM64 one in an x86-64 host) is reported by the Linux loader as a missing file,
// though the file is there.
TEST_F(ManualTest, APlugInOfAnotherProcessorLoadsAsAMissingFile)
{
#if defined(_WIN32)
    GTEST_SKIP() << "Windows reports error 193 instead, which the page's row above says";
#else
    std::string bytes = read_file(plugin_path("KpZStream"));
    // The code below reads bytes 18 and 19, so a shorter file must end the test here.
    ASSERT_GT(bytes.size(), 20u);
    const bool bigEndian = bytes[5] == 2; // EI_DATA
    // The processor is a 16-bit number at offset 18 of the ELF header, put together in the file's
    // own byte order. On x86-64 the bytes are 3e 00, which gives 62.
    const uint16_t machine = static_cast<uint8_t>(bytes[bigEndian ? 19 : 18]) |
                             static_cast<uint8_t>(bytes[bigEndian ? 18 : 19]) << 8;
    // Picks a processor that differs from the plug-in's own: an ARM64 file is marked x86-64, and
    // one for another processor is marked ARM64.
    const uint16_t other = machine == 183 ? 62 : 183; // EM_AARCH64, else EM_X86_64
    // Written back in the same byte order as it was read; the rest of the file stays as built, so
    // the processor number is the sole reason to refuse it.
    bytes[bigEndian ? 19 : 18] = static_cast<char>(other & 0xff);
    bytes[bigEndian ? 18 : 19] = static_cast<char>(other >> 8);
    // Keeps the plug-in's usual file name, in the scratch folder, so the name gives the host no
    // cause to reject it.
    const std::string path = scratch(plughost::plugin_file_name("KpZStream"));
    write_file(path, bytes);
    try {
        host.load(path);
        ADD_FAILURE() << "a plug-in of another processor loaded";
    } catch (const std::runtime_error &e) {
        // The loader's own wording is what the manual quotes, so the text is checked and not just
        // the fact that loading failed.
        EXPECT_NE(std::string(e.what()).find("cannot open shared object file: No such file or directory"),
                  std::string::npos)
            << e.what();
    }
    std::remove(path.c_str());
#endif
}
