// The appendix of states: every member of the stream classes has a row, and the
// rows of the members appended after 1.0.0 hold in every state they name, for
// every class that has the member.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>

#include "files.h"
#include "manual_fixture.h"
#include "stream_declarations.h"
#include "manual_text.h"
#include "zlib_data.h"

using namespace plughost;

namespace {

// These strings have to match the column headings of the page's table exactly. They are the second
// half of each key from page_cells(), and objects_for() picks its objects by them, treating
// whatever is not one of the first two as the column without a stream.
constexpr const char *kOpenReading = "Open, reading";
constexpr const char *kOpenWriting = "Open, writing";
constexpr const char *kNoStream = "Failed, Closed, Created";
const char *const kStreamClasses[] = {"ZStream", "ZStreamReader", "ZStreamWriter"};

// Below 2^31, so the cast to int32_t in the ModificationTime check keeps the value positive.
constexpr uint32_t kStoredTime = 1234567890;
const std::string kTrailing = "plain bytes after the member";

// What a reading object reads: a member with a stored name and time, then bytes
// that are not gzip.
std::string stored_input()
{
    // Flag 0x08 is gzip's FNAME bit. The name is the one optional field stored, so the reading row
    // expects "states.txt" for Name but an empty Comment. The time needs no flag, as it is part of
    // the fixed header.
    return GzipMember{.data = some_text(), .flags = 0x08, .name = "states.txt", .mtime = kStoredTime}.bytes() +
           kTrailing;
}

// Whether the class registers a method or property of that name.
bool has_member(const std::string &className, const std::string &member)
{
    const RegisteredClass &c = *host().find_class(className);
    auto among = [&member](const std::vector<std::string> &names) {
        return std::find(names.begin(), names.end(), member) != names.end();
    };
    // Whole strings are compared, so a method has to be spelled here as its registered declaration
    // is, parameters included. The `registered` field of a Cell follows the same rule.
    return among(method_declarations(c)) || among(property_names(c));
}

// One object to run a check on. className decides whether a cell applies to it, and together with
// state it labels a failure; path lets a check open the written file a second time.
struct InState {
    std::string className;
    std::string state;
    Object object;
    std::string path; // the file it reads or writes, if any
};

// Every stream object the column covers: each class that can be in each state.
std::vector<InState> objects_for(const std::string &column)
{
    const std::string input = scratch("states_in.gz");
    // Counting restarts with each call, so every column reuses the same file names. The writing
    // column and the column without a stream take two outputs each, states_out1.gz and
    // states_out2.gz, and the cleanup at the end of the last test names just those.
    int outputs = 0;
    auto output = [&outputs] { return scratch("states_out" + std::to_string(++outputs) + ".gz"); };
    write_file(input, stored_input());
    // The folder in this path is not created, so opening fails for writing too. A missing file in
    // an existing folder would simply be created by a writer.
    const std::string missing = input + ".missing/x.gz";
    auto reader = [](const std::string &path) {
        return host().create("ZStreamReader", kReaderFromFile, host().folder_item(path));
    };
    auto writer = [](const std::string &path) {
        return host().create("ZStreamWriter", kWriterToFile, host().folder_item(path));
    };
    auto zstream = [](const std::string &path, bool write) {
        return host().create("ZStream", kOverFile, host().folder_item(path), write);
    };
    std::vector<InState> objects;
    if (column == kOpenReading) {
        objects.push_back({"ZStreamReader", "Open", reader(input), input});
        objects.push_back({"ZStream", "Open", zstream(input, false), input});
    } else if (column == kOpenWriting) {
        for (const char *c : {"ZStreamWriter", "ZStream"}) {
            const std::string path = output();
            // The comparison goes through std::string because == on two char pointers would
            // compare addresses, not text. The path is kept so that the Flush check can read back
            // what was written.
            objects.push_back({c, "Open", c == std::string("ZStream") ? zstream(path, true) : writer(path), path});
        }
    } else {
        objects.push_back({"ZStreamReader", "Failed", reader(missing), ""});
        objects.push_back({"ZStreamWriter", "Failed", writer(missing), ""});
        objects.push_back({"ZStream", "Failed", zstream(missing, false), ""});
        objects.push_back({"ZStreamReader", "Closed", reader(input), ""});
        objects.push_back({"ZStreamWriter", "Closed", writer(output()), ""});
        objects.push_back({"ZStream", "Closed", zstream(output(), true), ""});
        // Closes the last three objects pushed: with six in the list these are indexes 3 to 5,
        // while 0 to 2 stay Failed. The loop has to run before the Created objects are added, or
        // it would close those instead.
        for (size_t i = objects.size() - 3; i < objects.size(); ++i)
            objects[i].object.call("Close");
        // instantiate() is given no constructor, unlike the create() calls above, so these objects
        // have not been pointed at any file.
        for (const char *c : kStreamClasses)
            objects.push_back({c, "Created", host().instantiate(c), ""});
    }
    return objects;
}

// A String property that answers a string of length 0, not nil.
void expect_empty_string(const Object &o, const char *property)
{
    const String s = o.get<String>(property);
    EXPECT_FALSE(s.is_nil()) << property;
    EXPECT_EQ(s.view(), "") << property;
}

// Serves both the reading column and the column without a stream. The values 9, -1 and 0 all lie
// in zlib's range of -1 to 9, so the refusal comes from the object's state and not from the
// number.
void expect_level_refused(const InState &s)
{
    const Object &o = s.object;
    EXPECT_EQ(o.get<int32_t>("Level"), 6);
    for (int32_t value : {9, -1, 0}) {
        o.set("Level", value);
        // -2 is zlib's Z_STREAM_ERROR. It is expected on a Failed object as well, so a refused
        // Level replaces the code the failed open left, whereas Flush without a stream leaves that
        // code alone.
        EXPECT_EQ(o.call<int32_t>(kLastError), -2) << value;
        EXPECT_EQ(o.get<int32_t>("Level"), 6) << value;
    }
}

// Shared by the writing column and the column without a stream: having no stored header shows as
// empty strings and a time of 0, not as nil or an error.
void expect_no_header(const InState &s)
{
    const Object &o = s.object;
    EXPECT_FALSE(o.get<bool>("PassThrough"));
    expect_empty_string(o, "Name");
    expect_empty_string(o, "Comment");
    EXPECT_EQ(o.get<int32_t>("ModificationTime"), 0);
}

// Both row strings are copies of the first cell as the page writes it, backticks included, since
// they are compared with the page's keys. One row covers several members, so one check answers for
// all of them.
constexpr const char *kLineRow = "`ReadLine() as String`, `HasNext() as Boolean`, `GetNext() as String`";
constexpr const char *kIndexRow =
    "`IndexSpacing`, `BuildIndex()`, `SaveIndex(f as FolderItem)`, `LoadIndex(f as FolderItem)`";

void expect_no_index(const InState &s)
{
    const Object &o = s.object;
    EXPECT_EQ(o.get<int32_t>("IndexSpacing"), 0);
    // The reading cell sets this same 65536 and succeeds, so the refusal here is due to the state.
    // The spacing has to stay 0 after the attempt.
    o.set("IndexSpacing", 65536);
    EXPECT_EQ(o.call<int32_t>(kLastError), -2);
    EXPECT_EQ(o.get<int32_t>("IndexSpacing"), 0);
    o.call("BuildIndex()");
    EXPECT_EQ(o.call<int32_t>(kLastError), -2);
}

// One table cell and the check that proves it. The check runs on each object of the column whose
// class has `registered`; for a row of several members that one name stands for the whole row.
struct Cell {
    const char *member; // the first cell of the row, as the page writes it
    const char *column;
    const char *registered; // the member whose presence on a class makes the cell apply
    std::function<void(const InState &)> check;
};

// The pairs of member and column must equal the filled cells of the same rows on the page, so a
// change to one needs the other. Each Cell gets newly made objects, so a check may read, write or
// change properties without affecting the next one.
const Cell kCells[] = {
    {"`Flush`", kOpenReading, "Flush",
     [](const InState &s) {
         // Ten bytes are read first so that a refused Flush which moved the stream or dropped
         // buffered data would show: Position must stay 10 and the next read must deliver bytes 10
         // to 19.
         s.object.call<String>(kRead, 10);
         s.object.call("Flush");
         EXPECT_EQ(s.object.call<int32_t>(kLastError), -2);
         EXPECT_EQ(s.object.get<int32_t>("Position"), 10);
         EXPECT_EQ(s.object.call<String>(kRead, 10).view(), some_text().substr(10, 10));
     }},
    {"`Flush`", kOpenWriting, "Flush",
     [](const InState &s) {
         s.object.call(kWrite, host().string("a line\n"));
         s.object.call("Flush");
         EXPECT_EQ(s.object.call<int32_t>(kLastError), 0);
         // The writer is still open here, so the line can have reached the file through Flush
         // alone, not through Close.
         Object reader = host().create("ZStreamReader", kReaderFromFile, host().folder_item(s.path));
         EXPECT_EQ(reader.call<String>(kRead, 100).view(), "a line\n") << "the data reached the file";
     }},
    {"`Flush`", kNoStream, "Flush",
     [](const InState &s) {
         // The code is compared with its own earlier value because Failed, Closed and Created
         // objects need not hold the same one.
         const int32_t before = s.object.call<int32_t>(kLastError);
         s.object.call("Flush");
         EXPECT_EQ(s.object.call<int32_t>(kLastError), before);
     }},
    {"`Level`", kOpenReading, "Level", expect_level_refused},
    {"`Level`", kOpenWriting, "Level",
     [](const InState &s) {
         EXPECT_EQ(s.object.get<int32_t>("Level"), 6);
         s.object.set("Level", 9);
         EXPECT_EQ(s.object.call<int32_t>(kLastError), 0);
         EXPECT_EQ(s.object.get<int32_t>("Level"), 9);
         // -1 is zlib's Z_DEFAULT_COMPRESSION and reads back as 6, not as -1. Level was moved to 9
         // beforehand, so the return to 6 is a visible change; the 10 that follows is out of range
         // and must leave that 6 in place.
         s.object.set("Level", -1);
         EXPECT_EQ(s.object.call<int32_t>(kLastError), 0);
         EXPECT_EQ(s.object.get<int32_t>("Level"), 6);
         s.object.set("Level", 10);
         EXPECT_EQ(s.object.call<int32_t>(kLastError), -2);
         EXPECT_EQ(s.object.get<int32_t>("Level"), 6);
     }},
    {"`Level`", kNoStream, "Level", expect_level_refused},
    {"`PassThrough`", kOpenReading, "PassThrough",
     [](const InState &s) {
         EXPECT_FALSE(s.object.get<bool>("PassThrough")) << "gzip is decompressed";
         // Reads exactly the length of the member's text, so the next read begins with the
         // trailing bytes. It asks for 1000 and gets the 28 that are left, and PassThrough is true
         // from then on.
         s.object.call<String>(kRead, static_cast<int32_t>(some_text().size()));
         EXPECT_EQ(s.object.call<String>(kRead, 1000).view(), kTrailing);
         EXPECT_TRUE(s.object.get<bool>("PassThrough")) << "the bytes after the member come unchanged";
     }},
    {"`PassThrough`", kOpenWriting, "PassThrough",
     [](const InState &s) { EXPECT_FALSE(s.object.get<bool>("PassThrough")); }},
    {"`PassThrough`", kNoStream, "PassThrough",
     [](const InState &s) { EXPECT_FALSE(s.object.get<bool>("PassThrough")); }},
    {"`Name`, `Comment`, `ModificationTime`", kOpenReading, "Name",
     [](const InState &s) {
         // Nothing has been read from the object yet, so the header fields must be available as
         // soon as it is open.
         EXPECT_EQ(s.object.get<String>("Name").view(), "states.txt");
         expect_empty_string(s.object, "Comment");
         EXPECT_EQ(s.object.get<int32_t>("ModificationTime"), static_cast<int32_t>(kStoredTime));
     }},
    {"`Name`, `Comment`, `ModificationTime`", kOpenWriting, "Name", expect_no_header},
    {"`Name`, `Comment`, `ModificationTime`", kNoStream, "Name", expect_no_header},
    {"`Format`", kOpenReading, "Format", [](const InState &s) { EXPECT_EQ(s.object.get<int32_t>("Format"), 0); }},
    {"`Format`", kOpenWriting, "Format", [](const InState &s) { EXPECT_EQ(s.object.get<int32_t>("Format"), 0); }},
    {"`Format`", kNoStream, "Format", [](const InState &s) { EXPECT_EQ(s.object.get<int32_t>("Format"), -1); }},
    {kLineRow, kOpenReading, kReadLine,
     [](const InState &s) {
         const std::string text = some_text();
         EXPECT_TRUE(s.object.call<bool>(kHasNext));
         // The expected line ends before the first '\n', so ReadLine leaves the line break out.
         // HasNext was asked first and must not have consumed anything.
         EXPECT_EQ(s.object.call<String>(kReadLine).view(), text.substr(0, text.find('\n')));
         EXPECT_EQ(s.object.call<int32_t>(kLastError), 0);
     }},
    {kLineRow, kOpenWriting, kReadLine,
     [](const InState &s) {
         EXPECT_TRUE(s.object.call<String>(kReadLine).is_nil());
         EXPECT_EQ(s.object.call<int32_t>(kLastError), -2);
         EXPECT_FALSE(s.object.call<bool>(kHasNext));
         EXPECT_EQ(s.object.call<int32_t>(kLastError), -2);
     }},
    {kLineRow, kNoStream, kReadLine,
     [](const InState &s) {
         // Without a stream the refusal is silent: the answers are nil and false as on a writing
         // object, but the error code does not change to -2.
         const int32_t before = s.object.call<int32_t>(kLastError);
         EXPECT_TRUE(s.object.call<String>(kGetNext).is_nil());
         EXPECT_FALSE(s.object.call<bool>(kHasNext));
         EXPECT_EQ(s.object.call<int32_t>(kLastError), before);
     }},
    {kIndexRow, kOpenReading, "IndexSpacing",
     [](const InState &s) {
         EXPECT_EQ(s.object.get<int32_t>("IndexSpacing"), 1048576);
         s.object.set("IndexSpacing", 65536);
         EXPECT_EQ(s.object.call<int32_t>(kLastError), 0);
         // Moves off the start so that a Position left at 0 or at the end of the data by
         // BuildIndex would be noticed.
         s.object.call<String>(kRead, 10);
         s.object.call("BuildIndex()");
         EXPECT_EQ(s.object.call<int32_t>(kLastError), 0);
         EXPECT_EQ(s.object.get<int32_t>("Position"), 10) << "back where it was";
     }},
    {kIndexRow, kOpenWriting, "IndexSpacing", expect_no_index},
    {kIndexRow, kNoStream, "IndexSpacing", expect_no_index},
};

// The member cells of the page's table "Every member in every state", by the first
// cell of each row and the column's heading.
std::map<std::pair<std::string, std::string>, std::string> page_cells()
{
    const auto rows = table_rows(section(source_file("docs/states.md"), "## Every member in every state"));
    std::map<std::pair<std::string, std::string>, std::string> cells;
    if (rows.empty())
        return cells;
    const std::vector<std::string> &headings = rows.front();
    // Both loops start at 1 because row 0 holds the headings and column 0 the row's own name.
    // Cells beyond the last heading are ignored, and a short row gives fewer entries.
    for (size_t r = 1; r < rows.size(); ++r)
        for (size_t c = 1; c < rows[r].size() && c < headings.size(); ++c)
            cells[{rows[r][0], headings[c]}] = rows[r][c];
    return cells;
}

} // namespace

using ManualStates = ManualTest;

TEST_F(ManualStates, EveryMemberOfTheStreamClassesHasARow)
{
    std::set<std::string> named;
    // A row's key comes up once per column, and a key such as kLineRow names three members; the
    // set folds the repeats.
    for (const auto &[key, cell] : page_cells())
        for (const std::string &name : backticked(key.first))
            named.insert(name);
    ASSERT_FALSE(named.empty()) << "no table under \"## Every member in every state\" in docs/states.md";
    for (const char *className : kStreamClasses) {
        const RegisteredClass &c = *host.find_class(className);
        for (const std::string &declaration : method_declarations(c)) {
            // Searching backwards from position 0 can match at the front alone, so this tests for
            // a prefix.
            const bool constructor = declaration.rfind("Constructor(", 0) == 0; // they make the states
            EXPECT_TRUE(constructor || named.count(declaration)) << className << ": no row for " << declaration;
        }
        for (const std::string &property : property_names(c))
            EXPECT_TRUE(named.count(property)) << className << ": no row for " << property;
    }
}

// Each cell of the appended members' rows says something (no "—"), and each is driven.
TEST_F(ManualStates, TheAppendedMembersRowsAreTheDrivenCells)
{
    // Equality of the two sets works both ways: a filled page cell without a check fails, and so
    // does a check whose page cell is missing or holds a dash. Page rows that no Cell names are
    // not collected.
    std::set<std::pair<std::string, std::string>> onPage, driven;
    for (const auto &[key, text] : page_cells())
        for (const Cell &cell : kCells)
            if (key.first == cell.member && text != "—")
                onPage.insert(key);
    for (const Cell &cell : kCells)
        driven.insert({cell.member, cell.column});
    EXPECT_EQ(onPage, driven);
}

TEST_F(ManualStates, TheAppendedMembersDoWhatTheirCellSays)
{
    for (const Cell &cell : kCells) {
        // Counts the objects checked, so that a misspelt `registered`, which would skip every
        // class, fails and does not pass unnoticed.
        int tried = 0;
        for (const InState &s : objects_for(cell.column)) {
            if (!has_member(s.className, cell.registered))
                continue;
            SCOPED_TRACE(std::string(cell.member) + ", " + s.state + " " + s.className);
            cell.check(s);
            ++tried;
        }
        EXPECT_GT(tried, 0) << cell.member << " in " << cell.column;
    }
    // By now the objects of the last cell are destroyed, which matters on Windows, where a file
    // held open usually cannot be removed. A column that needs a third output file has to extend
    // this list.
    for (const char *file : {"states_in.gz", "states_out1.gz", "states_out2.gz"})
        std::remove(scratch(file).c_str());
}
