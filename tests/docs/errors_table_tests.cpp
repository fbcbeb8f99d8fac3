// The error table: one cause per row, driven through the classes, gives the row's
// value; every row is driven, and every value the classes set has a row.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "files.h"
#include "manual_fixture.h"
#include "stream_declarations.h"
#include "manual_text.h"
#include "zlib_data.h"

using namespace plughost;

namespace {

// A gzip file of some_text() made by ZStreamWriter, as bytes.
std::string gzip_bytes(const std::string &path)
{
    {
        // The inner block destroys the writer before the file is read back, so read_file sees a
        // finished file and not one still held open.
        Object w = host().create("ZStreamWriter", kWriterToFile, host().folder_item(path));
        w.call(kWrite, host().string(some_text()));
        // Close ends the deflate data and writes the trailer, whose CRC-32 and length the damaging
        // causes change. The caller gets the bytes of a complete gzip file, and the file itself
        // stays at `path`.
        w.call("Close");
    }
    return read_file(path);
}

// A reader over a gzip file whose bytes `damage` has changed, read through to the end.
// Reads the damaged data with one Read of all of it, or by lines to the first
// failure (kMaxLines at the most).
int32_t read_damaged(const std::function<void(std::string &)> &damage, bool byLines = false)
{
    // The bound ends the line loop even where the damage raises no error, so LastError stays 0 and
    // the cause shows up as a mismatch instead of a hang.
    constexpr int kMaxLines = 100000;
    std::string bytes = gzip_bytes(scratch("errors_damaged.gz"));
    // `damage` sees the whole gzip file, header and trailer included. The last 8 bytes of a gzip
    // member are the CRC-32 and then the uncompressed length, 4 bytes apiece. Flipping a bit at
    // size() - 8 therefore breaks the CRC-32, at size() - 4 the length, and resizing to half the
    // size drops the trailer together with part of the deflate data.
    damage(bytes);
    write_file(scratch("errors_damaged.gz"), bytes);
    Object r = host().create("ZStreamReader", kReaderFromFile, host().folder_item(scratch("errors_damaged.gz")));
    // The 100 extra bytes make the Read ask for more than the text holds, so it cannot be
    // satisfied by the text alone and has to go on into the trailer, where the checksum and the
    // length are compared.
    if (!byLines)
        r.call<String>(kRead, static_cast<int32_t>(some_text().size() + 100));
    // LastError is asked before each ReadLine, so the loop stops right after the first failing
    // line and the value returned below is that line's, not one left by a further call.
    for (int line = 0; byLines && line < kMaxLines && r.call<int32_t>(kLastError) == 0; ++line)
        r.call<String>(kReadLine);
    return r.call<int32_t>(kLastError);
}

// One way to bring about a value. `drive` builds its own objects and files, makes the calls and
// hands back the LastError it saw; the comparison with the row's value is left to the test.
struct Cause {
    // Shown in the trace of a failed comparison and in the line printed for a cause that was not
    // driven, so it has to make sense without the code.
    const char *what;
    // The value the cause leaves in LastError, or nothing when it cannot be driven
    // here (the reason is in `what`).
    std::function<std::optional<int32_t>()> drive;
};

// One row of the manual's table. The same value may stand in several rows with different `setBy`
// texts, so value and text together identify a row.
struct Row {
    // Used twice: as the result expected from the row's causes, and as the number compared with
    // the first cell of the manual's row.
    int32_t value;
    const char *setBy; // the "Set by" cell of the manual's row
    // A row with an empty list would pass without a word, so a row that cannot be driven still
    // carries a cause whose `drive` returns nothing.
    std::vector<Cause> causes;
};

// A reader over `bytes`, written first to the scratch file `name`.
Object reader_of(const std::string &bytes, const char *name)
{
    write_file(scratch(name), bytes);
    return host().create("ZStreamReader", kReaderFromFile, host().folder_item(scratch(name)));
}

// A writer over a disk that fills up right after the header, after `calls` on it
// (the data waits in the writer until it reaches the file); nothing where no file
// size limit can be set.
std::optional<int32_t> on_full_disk(const std::function<void(const Object &)> &calls)
{
#if !defined(_WIN32)
    // A gzip header without optional fields is 10 bytes, so the constructor can write it and the
    // next byte is refused. The limit is declared before the writer and so outlives it: whatever
    // the writer does while being destroyed still happens under the limit.
    FileSizeLimit headerOnly(10);
    Object w = host().create("ZStreamWriter", kWriterToFile, host().folder_item(scratch("errors_full.gz")));
    // Nineteen bytes are few enough to wait in the writer, so the failure appears in `calls` and
    // not here.
    w.call(kWrite, host().string("a line for the log\n"));
    calls(w);
    return w.call<int32_t>(kLastError);
#else
    (void)calls;
    // An empty result makes the test print the cause as not driven instead of comparing it.
    return std::nullopt;
#endif
}

// A reader object that makes one call on the stream reading from it, from inside
// its Read, once `stream` is set.
class CallingReader : public ScriptedReader {
public:
    using ScriptedReader::ScriptedReader;
    HostString read(int32_t count) override
    {
        // The pointer is cleared before Close is called. The nested call is thus made once, and a
        // read that Close itself might cause goes straight to the scripted data instead of calling
        // Close again.
        if (stream != nullptr) {
            const Object *calling = stream;
            stream = nullptr;
            calling->call("Close");
            // LastError is read while still inside the callback, because the outer Read goes on
            // afterwards and may set it anew.
            lastErrorInside = calling->call<int32_t>(kLastError);
        }
        // The read that was interrupted still delivers its scripted bytes, so the outer call can
        // carry on as usual.
        return ScriptedReader::read(count);
    }
    // Not owned. The Object it points to has to live until the next read, which takes the pointer
    // and clears it.
    const Object *stream = nullptr;
    // Starts at 0, so a row that expects -2 fails if the nested call never took place.
    int32_t lastErrorInside = 0;
};

// A reader given a folder, right after its constructor: Windows does not open a
// folder as a file (1), Linux opens it and the first read fails (-1).
std::optional<int32_t> reader_of_folder(bool onWindows)
{
#ifdef _WIN32
    const bool here = onWindows;
#else
    // `here` says whether the asked-for platform is the one running. On Linux
    // reader_of_folder(true) gives here = false and an empty result, while reader_of_folder(false)
    // gives true and goes on to open the folder.
    const bool here = !onWindows;
#endif
    if (!here)
        return std::nullopt;
    // create_directories accepts a folder that is already there, so the causes that use this one
    // can run in any order.
    std::filesystem::create_directories(scratch("errors_folder"));
    Object r = host().create("ZStreamReader", kReaderFromFile, host().folder_item(scratch("errors_folder")));
    return r.call<int32_t>(kLastError);
}

// Building the table runs none of the lambdas; host() and the scratch files are first touched when
// a test calls `drive`. Several causes share a scratch name, so a cause that reads such a file
// writes it first and does not rely on what an earlier one left. Rows with the same value must
// stand in the manual's order, because the comparison with the manual depends on it.
const Row kRows[] = {
    {0,
     "every setting call",
     {{"a write that succeeds",
       [] {
           Object w = host().create("ZStreamWriter", kWriterToFile, host().folder_item(scratch("errors_ok.gz")));
           w.call(kWrite, host().string("data"));
           return std::optional<int32_t>(w.call<int32_t>(kLastError));
       }},
      {"a level that is accepted",
       [] {
           Object w = host().create("ZStreamWriter", kWriterToFile, host().folder_item(scratch("errors_ok.gz")));
           w.call(kWrite, host().string("data"));
           // 9 is the highest level accepted; the cause for -2 below uses 10, the first one past
           // it.
           w.set("Level", 9);
           return std::optional<int32_t>(w.call<int32_t>(kLastError));
       }}}},
    {1,
     "constructors",
     {{"a file that does not exist",
       [] {
           // No cause may create a file of this name, or the constructor would find something to
           // open.
           Object r = host().create("ZStreamReader", kReaderFromFile,
                                    host().folder_item(scratch("errors_no_such_file.gz")));
           return std::optional<int32_t>(r.call<int32_t>(kLastError));
       }},
      {"a writer given a folder",
       [] {
           std::filesystem::create_directories(scratch("errors_folder"));
           Object w = host().create("ZStreamWriter", kWriterToFile, host().folder_item(scratch("errors_folder")));
           return std::optional<int32_t>(w.call<int32_t>(kLastError));
       }},
      {"a reader given a folder, on Windows (only there)", [] { return reader_of_folder(true); }}}},
    {1,
     "`Write`, `WriteBlock`",
     {{"Write on a ZStream opened for reading",
       [] {
           // Called for the file it leaves behind; the returned bytes are not needed. The last
           // argument of the constructor below chooses the direction: false reads, true writes.
           gzip_bytes(scratch("errors_read.gz"));
           Object z = host().create("ZStream", kOverFile, host().folder_item(scratch("errors_read.gz")), false);
           z.call(kWrite, host().string("data"));
           return std::optional<int32_t>(z.call<int32_t>(kLastError));
       }}}},
    {-1,
     "`Seek`",
     {{"a backward seek on a writer",
       [] {
           Object w = host().create("ZStreamWriter", kWriterToFile, host().folder_item(scratch("errors_seek.gz")));
           w.call(kWrite, host().string("abcdef"));
           // Six bytes have been written, so position 2 lies behind the writer, and compressed
           // output cannot be taken back.
           w.call(kSeek, 2, false);
           return std::optional<int32_t>(w.call<int32_t>(kLastError));
       }}}},
    {-1,
     "constructors, `Read`, `ReadBlock`, `ProcessBoundBlock`, `ReadLine`, `HasNext`, `GetNext`, `Close`",
     {{"a reader channel whose Read fails",
       [] {
           Object channel = host().make<ScriptedReader>(gzip_bytes(scratch("errors_channel.gz")));
           // The script is set before the reader is created, since the constructor already reads
           // the header from the channel. Failing at the third call lets the stream start properly
           // and break later, and failForever keeps a repeated read from succeeding.
           channel.as<ScriptedReader>()->blockSizes = {100};
           channel.as<ScriptedReader>()->failAtCall = 3;
           channel.as<ScriptedReader>()->failForever = true;
           Object r = host().create("ZStreamReader", kReaderFromChannel, channel);
           // The large count keeps Read going back to the channel until it meets the failing call.
           r.call<String>(kRead, 100000);
           return std::optional<int32_t>(r.call<int32_t>(kLastError));
       }},
      {"a reader given a folder, right after the constructor, on Linux (Windows does not open it)",
       [] { return reader_of_folder(false); }}}},
    {-1,
     "constructors, `Flush`, `Close`, `Level`, `Seek` (writing)",
     {{"a file that cannot take the header, right after the constructor (/dev/full, which this system lacks)",
       []() -> std::optional<int32_t> {
#if defined(__linux__)
           // /dev/full can be opened, but writes to it fail as on a full disk. The header is thus
           // refused inside the constructor, with no further call needed.
           Object w = host().create("ZStreamWriter", kWriterToFile, host().folder_item("/dev/full"));
           return w.call<int32_t>(kLastError);
#else
           return std::nullopt;
#endif
       }},
      {"Flush on a file that cannot take the data (no file size limit here)",
       [] { return on_full_disk([](const Object &w) { w.call("Flush"); }); }},
      {"Close on a file that cannot take the output (no file size limit here)",
       [] { return on_full_disk([](const Object &w) { w.call("Close"); }); }},
      {"a Level or a Seek after the file failed to take the data (no file size limit here)",
       [] {
           return on_full_disk([](const Object &w) {
               // Flush pushes the waiting data into the full file, so the writer has already
               // failed when Level is set.
               w.call("Flush");
               w.set("Level", 6);
               // Seek is tried only if Level left -1. Any other value stays in LastError and fails
               // the comparison, where a Seek could have covered it up.
               if (w.call<int32_t>(kLastError) == -1)
                   w.call(kSeek, 100, true);
           });
       }}}},
    {-2,
     "constructors, `Read`, `ReadBlock`, `ProcessBoundBlock`, `ReadLine`, `HasNext`, `GetNext`, `Flush`, `Level`, "
     "and every call from inside a callback",
     {{"a writer asked to detect a format",
       [] {
           Object w = host().create("ZStreamWriter", kWriterToFileInFormat,
                                    host().folder_item(scratch("errors_format.zz")), 3);
           return std::optional<int32_t>(w.call<int32_t>(kLastError));
       }},
      {"Read on a ZStream opened for writing",
       [] {
           Object z = host().create("ZStream", kOverFile, host().folder_item(scratch("errors_write.gz")), true);
           z.call<String>(kRead, 10);
           return std::optional<int32_t>(z.call<int32_t>(kLastError));
       }},
      {"ReadLine on a ZStream opened for writing",
       [] {
           Object z = host().create("ZStream", kOverFile, host().folder_item(scratch("errors_write.gz")), true);
           z.call<String>(kReadLine);
           return std::optional<int32_t>(z.call<int32_t>(kLastError));
       }},
      {"Flush on a ZStream opened for reading",
       [] {
           gzip_bytes(scratch("errors_read.gz"));
           Object z = host().create("ZStream", kOverFile, host().folder_item(scratch("errors_read.gz")), false);
           z.call("Flush");
           return std::optional<int32_t>(z.call<int32_t>(kLastError));
       }},
      {"a Level outside -1 to 9",
       [] {
           Object w = host().create("ZStreamWriter", kWriterToFile, host().folder_item(scratch("errors_write.gz")));
           w.set("Level", 10);
           return std::optional<int32_t>(w.call<int32_t>(kLastError));
       }},
      {"a Level set on a ZStream opened for reading",
       [] {
           gzip_bytes(scratch("errors_read.gz"));
           Object z = host().create("ZStream", kOverFile, host().folder_item(scratch("errors_read.gz")), false);
           z.set("Level", 6);
           return std::optional<int32_t>(z.call<int32_t>(kLastError));
       }},
      {"a Level set on a closed writer",
       [] {
           Object w = host().create("ZStreamWriter", kWriterToFile, host().folder_item(scratch("errors_write.gz")));
           // The writer is closed first, so the level arrives when there is no stream left to
           // apply it to.
           w.call("Close");
           w.set("Level", 6);
           return std::optional<int32_t>(w.call<int32_t>(kLastError));
       }},
      {"ReadBlock and ProcessBoundBlock with a Buffer of no room",
       [] {
           gzip_bytes(scratch("errors_read.gz"));
           // The Buffer is 0 bytes long, so a block read has nowhere to put data although the file
           // itself is sound.
           Object r = host().create("ZStreamReader", kReaderFromFileWithBuffer,
                                    host().folder_item(scratch("errors_read.gz")), host().memory_block(0));
           const int32_t answered = r.call<int32_t>(kReadBlock);
           if (answered != -2 || r.call<int32_t>(kLastError) != -2)
               return std::optional<int32_t>(answered);
           r.call("ProcessBoundBlock()");
           return std::optional<int32_t>(r.call<int32_t>(kLastError));
       }},
      {"a Close from inside the reader object's Read",
       [] {
           Object channel = host().make<CallingReader>(gzip_member(some_text()));
           channel.as<CallingReader>()->blockSizes = {100};
           Object r = host().create("ZStreamReader", kReaderFromChannel, channel);
           // Set after the constructor has returned, so the reads made while opening the stream
           // pass through untouched and the nested Close falls inside the Read below.
           channel.as<CallingReader>()->stream = &r;
           r.call<String>(kRead, 1000);
           // The answer is the value seen inside the callback, not what LastError holds once the
           // outer Read is over.
           return std::optional<int32_t>(channel.as<CallingReader>()->lastErrorInside);
       }}}},
    {-3,
     "constructors, `Read`, `ReadBlock`, `ProcessBoundBlock`, `ReadLine`, `HasNext`, `GetNext`, `Close`",
     {{"a CRC-32 that does not match",
       [] { return std::optional<int32_t>(read_damaged([](std::string &b) { b[b.size() - 8] ^= 1; })); }},
      {"a CRC-32 that does not match, read by lines",
       [] { return std::optional<int32_t>(read_damaged([](std::string &b) { b[b.size() - 8] ^= 1; }, true)); }},
      {"a length in the trailer that does not match",
       [] { return std::optional<int32_t>(read_damaged([](std::string &b) { b[b.size() - 4] ^= 1; })); }},
      {"invalid deflate data",
       [] {
           // Overwrites 32 bytes with 32 others, so the file keeps its length. The middle lies
           // well away from the header and the trailer, which leaves the deflate data as the part
           // that is wrong.
           return std::optional<int32_t>(read_damaged([](std::string &b) { b.replace(b.size() / 2, 32, 32, '\xff'); }));
       }},
      {"input that ends inside the first header, right after the constructor",
       [] {
           // Seven bytes end inside the 10-byte header. Input cut there gives -3, while input cut
           // later, inside the deflate data, gives -5. gzip_bytes has written and read the file
           // before write_file replaces it with the short one.
           write_file(scratch("errors_damaged.gz"), gzip_bytes(scratch("errors_damaged.gz")).substr(0, 7));
           Object r = host().create("ZStreamReader", kReaderFromFile, host().folder_item(scratch("errors_damaged.gz")));
           return std::optional<int32_t>(r.call<int32_t>(kLastError));
       }}}},
    {-4,
     "`Read`, `ReadBlock`, `ProcessBoundBlock`, `ReadLine`, `HasNext`, `GetNext`, `Close`",
     {{"zlib out of memory: its allocations cannot be made to fail from a test",
       [] { return std::optional<int32_t>(); }}}},
    {-5,
     "`Read`, `ReadBlock`, `ProcessBoundBlock`, `ReadLine`, `HasNext`, `GetNext`, `Close`",
     {{"input cut short inside the deflate data",
       [] { return std::optional<int32_t>(read_damaged([](std::string &b) { b.resize(b.size() / 2); })); }},
      {"input cut short inside the deflate data, read by lines",
       [] { return std::optional<int32_t>(read_damaged([](std::string &b) { b.resize(b.size() / 2); }, true)); }}}},
    // The index's members, after the rows of the same values above.
    {1,
     "`SaveIndex(f as FolderItem)`, `LoadIndex(f as FolderItem)`",
     {{"LoadIndex of a file that does not exist",
       [] {
           Object r = reader_of(gzip_bytes(scratch("errors_read.gz")), "errors_read.gz");
           // The reader itself is sound, so the 1 can come only from the index file that is not
           // there.
           r.call("LoadIndex(f as FolderItem)", host().folder_item(scratch("errors_no_such_file.idx")));
           return std::optional<int32_t>(r.call<int32_t>(kLastError));
       }}}},
    {-1,
     "`BuildIndex()`",
     {{"a file that fails to be read while it is indexed: a read error cannot be made to happen from a test",
       [] { return std::optional<int32_t>(); }}}},
    {-2,
     "`IndexSpacing`, `BuildIndex()`, `SaveIndex(f as FolderItem)`, `LoadIndex(f as FolderItem)`",
     {{"an IndexSpacing below 65536",
       [] {
           Object r = reader_of(gzip_bytes(scratch("errors_read.gz")), "errors_read.gz");
           r.set("IndexSpacing", 1000);
           return std::optional<int32_t>(r.call<int32_t>(kLastError));
       }},
      {"BuildIndex on a ZStream opened for writing",
       [] {
           Object z = host().create("ZStream", kOverFile, host().folder_item(scratch("errors_write.gz")), true);
           z.call("BuildIndex()");
           return std::optional<int32_t>(z.call<int32_t>(kLastError));
       }}}},
    {-3,
     "`BuildIndex()`, `LoadIndex(f as FolderItem)`",
     {{"an index file made from other input",
       [] {
           Object first = reader_of(gzip_bytes(scratch("errors_read.gz")), "errors_read.gz");
           // The index has to be saved before the next reader is made, because that one overwrites
           // errors_read.gz with other bytes.
           first.call("SaveIndex(f as FolderItem)", host().folder_item(scratch("errors_index.idx")));
           // The same gzip data with four bytes added: the two inputs agree up to the old end, so
           // LoadIndex has to notice a difference that lies only behind it.
           Object other = reader_of(gzip_bytes(scratch("errors_read.gz")) + "more", "errors_read.gz");
           other.call("LoadIndex(f as FolderItem)", host().folder_item(scratch("errors_index.idx")));
           return std::optional<int32_t>(other.call<int32_t>(kLastError));
       }},
      {"BuildIndex over a member whose CRC-32 does not match",
       [] {
           std::string bytes = gzip_bytes(scratch("errors_damaged.gz"));
           // Flips one bit in the first byte of the stored CRC-32. The deflate data stays valid,
           // so the mismatch appears only after the whole member has been decoded, which
           // BuildIndex does without any Read.
           bytes[bytes.size() - 8] ^= 1;
           Object r = reader_of(bytes, "errors_damaged.gz");
           r.call("BuildIndex()");
           return std::optional<int32_t>(r.call<int32_t>(kLastError));
       }}}},
    {-5,
     "`BuildIndex()`",
     {{"BuildIndex over input cut short inside the deflate data",
       [] {
           const std::string bytes = gzip_bytes(scratch("errors_damaged.gz"));
           // Half the file keeps the whole header and loses the trailer, so the reader opens and
           // the input runs out while BuildIndex is decoding.
           Object r = reader_of(bytes.substr(0, bytes.size() / 2), "errors_damaged.gz");
           r.call("BuildIndex()");
           return std::optional<int32_t>(r.call<int32_t>(kLastError));
       }}}},
};

} // namespace

using ErrorTable = ManualTest;

// The comparison uses EXPECT_EQ, so a wrong value does not end the test: the remaining causes
// still run and the scratch files are still removed.
TEST_F(ErrorTable, EachCauseGivesItsValue)
{
    for (const Row &row : kRows)
        for (const Cause &cause : row.causes) {
            // Names the value and the cause in a failure message, which would otherwise point to
            // the same line for all of them.
            SCOPED_TRACE(std::to_string(row.value) + ", " + cause.what);
            const std::optional<int32_t> value = cause.drive();
            if (value)
                EXPECT_EQ(*value, row.value);
            else
                std::printf("not driven here: %d (%s)\n", row.value, cause.what);
        }
    // std::remove reports a missing file through its result, which is ignored here, so a file that
    // a platform never made does no harm.
    std::remove(scratch("errors_ok.gz").c_str());
    std::remove(scratch("errors_read.gz").c_str());
    std::remove(scratch("errors_full.gz").c_str());
    std::remove(scratch("errors_seek.gz").c_str());
    std::remove(scratch("errors_channel.gz").c_str());
    std::remove(scratch("errors_write.gz").c_str());
    std::remove(scratch("errors_damaged.gz").c_str());
    std::remove(scratch("errors_index.idx").c_str());
    // This removes a folder only while it is empty and throws otherwise, so no cause may leave a
    // file in it.
    std::filesystem::remove(scratch("errors_folder"));
}

// Compares in both directions: a row missing from the manual fails the test just as one missing
// from kRows does. The texts must match exactly, backticks and commas included.
TEST_F(ErrorTable, TheManualHasARowForEachCauseAndNoOther)
{
    const std::string table = section(source_file("docs/errors.md"), "## Every value");
    // A multimap because values repeat. Equal keys keep the order in which they were inserted, and
    // the comparison below respects it: the two rows for -2 must come in the same order in the
    // manual and in kRows, while rows of different values may be mixed freely. The first and third
    // cells are taken, and std::stoi throws if a first cell other than the heading does not start
    // with a number.
    std::multimap<int32_t, std::string> manual;
    for (const auto &cells : table_rows(table))
        if (cells.size() >= 3 && cells[0] != "Value")
            manual.emplace(std::stoi(cells[0]), cells[2]);
    // Stops here with a clear message if the heading or the table has moved, instead of reporting
    // every row as a difference.
    ASSERT_FALSE(manual.empty()) << "no table under \"## Every value\" in docs/errors.md";
    std::multimap<int32_t, std::string> driven;
    for (const Row &row : kRows)
        driven.emplace(row.value, row.setBy);
    EXPECT_EQ(manual, driven);
}

TEST_F(ErrorTable, PositionIsMinusOneOnceAReaderHasFailed)
{
    std::string bytes = gzip_bytes(scratch("errors_position.gz"));
    // Only the stored CRC-32 is changed, so the text still decodes and the failure waits at the
    // end of the member.
    bytes[bytes.size() - 8] ^= 1;
    write_file(scratch("errors_position.gz"), bytes);
    Object r = host.create("ZStreamReader", kReaderFromFile, host.folder_item(scratch("errors_position.gz")));
    // The first 100 bytes come out before the checksum is reached, so this Read succeeds and
    // Position counts them.
    r.call<String>(kRead, 100);
    EXPECT_EQ(r.get<int32_t>("Position"), 100);
    // After those 100 bytes, asking for the full text size is 100 more than what is left, which
    // drives the Read into the trailer and the mismatch.
    r.call<String>(kRead, static_cast<int32_t>(some_text().size()));
    EXPECT_EQ(r.call<int32_t>(kLastError), -3);
    EXPECT_EQ(r.get<int32_t>("Position"), -1);
    // Closing ends the failed state as far as Position is concerned: it goes from -1 to 0, not
    // back to the last good count.
    r.call("Close");
    EXPECT_EQ(r.get<int32_t>("Position"), 0);
    std::remove(scratch("errors_position.gz").c_str());
}
