// Flush and Level of ZStreamWriter and ZStream; PassThrough and the stored header
// fields of ZStreamReader and ZStream.
#include <climits>
#include <vector>

#include <zlib.h>

#include "zstream_support.h"

using namespace plughost;

namespace {

// Z_STREAM_ERROR is -2 in zlib. The tests below expect it in LastError when a Level value or a
// Flush is turned down.
constexpr const char *kFlush = "Flush";
constexpr int32_t kRefused = Z_STREAM_ERROR;

// Inflates deflate data that has been flushed but not finished; false unless all
// of it inflates without error.
bool inflate_flushed(const std::string &input, std::string *data)
{
    // Zeroed fields leave zalloc and zfree null, which makes zlib use its own allocator.
    // inflateInit2 reads them, so the zeroing has to come first.
    z_stream z{};
    // Negative window bits mean raw deflate with a 32 KB window, so the input must start at the
    // first deflate block. A gzip header in front of it would be read as block data and fail.
    if (inflateInit2(&z, -15) != Z_OK)
        return false;
    z.next_in = reinterpret_cast<const Bytef *>(input.data());
    z.avail_in = static_cast<uInt>(input.size());
    int err = Z_OK;
    // Flushed data has no final block, so inflate is not expected to answer Z_STREAM_END here. The
    // loop ends once the input is used up and the chunk still has room. A chunk filled to its last
    // byte may hide more output, so it takes another turn, which may answer Z_BUF_ERROR when
    // nothing was left.
    while (err == Z_OK) {
        unsigned char chunk[16384];
        z.next_out = chunk;
        z.avail_out = sizeof chunk;
        err = inflate(&z, Z_SYNC_FLUSH);
        // The chunk size less avail_out is what this call produced. It is appended before err is
        // looked at, so *data can hold partial output when the function answers false.
        data->append(reinterpret_cast<const char *>(chunk), sizeof chunk - z.avail_out);
        if (z.avail_in == 0 && z.avail_out != 0)
            break;
    }
    inflateEnd(&z);
    // Z_BUF_ERROR counts as success because it just means that the last turn found nothing to do.
    // Z_STREAM_END does not count, so finished deflate data gives false, as does input left
    // unread. Empty input gives true and appends nothing.
    return (err == Z_OK || err == Z_BUF_ERROR) && z.avail_in == 0;
}

// ---- writing objects and their sinks ----------------------------------------------

std::string sink_name(const SinkCase &c) { return c.name; }

// ---- Level -------------------------------------------------------------------------

using ZStreamMembers = ZStreamTest;

class LevelTest : public ZStreamTest, public ::testing::WithParamInterface<std::tuple<int, SinkCase>> {};

// Set right after the constructor, a level gives zlib's own deflate data of the
// same writes; level 0 stores the data, which then cannot be smaller.
TEST_P(LevelTest, SetFirstGivesZlibsDeflateOfTheLevel)
{
    const auto [level, sink] = GetParam();
    WritingObject w(host, sink.sink);
    w.object().set("Level", level);
    EXPECT_EQ(w.object().call<int32_t>(kLastError), 0);
    EXPECT_EQ(w.object().get<int32_t>("Level"), level);

    // The first field of a Step is the level to change to before its data is written, and
    // kNoChange keeps the current one. The writes stay separate so that zlib_deflate can replay
    // the same sequence of calls.
    const std::vector<Step> writes = {
        {kNoChange, sample_text(70000)}, {kNoChange, sample_random(20000)}, {kNoChange, sample_text(3000)}};
    std::string all;
    for (const Step &step : writes) {
        w.object().call(kWrite, host.string(step.data));
        all += step.data;
    }
    w.object().call("Close");
    EXPECT_EQ(w.object().call<int32_t>(kLastError), 0);

    // The flag is true here because Close has finished the deflate data. FlushTest passes false,
    // while the member is still open.
    const std::string deflated = w.deflate_data(true);
    std::string back;
    ASSERT_TRUE(raw_inflate(deflated, &back));
    EXPECT_EQ(back, all);
    // Level 0 is checked by size and round trip alone. In zlib the split into stored blocks
    // depends on the output space each deflate call is given, so two correct writers can differ
    // byte for byte.
    if (level == 0) {
        EXPECT_GE(deflated.size(), all.size());
    } else {
        EXPECT_EQ(deflated, zlib_deflate(level, writes, kBareDeflate));
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelTest,
                         ::testing::Combine(::testing::Values(0, 1, 6, 9), ::testing::ValuesIn(kEverySink)),
                         [](const auto &info) {
                             // GoogleTest takes only letters, digits and underscores in these
                             // names and they must be unique, so the level and the sink are joined
                             // by an underscore, with "Level6_" before the sink's name for level
                             // 6.
                             return "Level" + std::to_string(std::get<0>(info.param)) + "_" +
                                    sink_name(std::get<1>(info.param));
                         });

struct LevelChange {
    const char *name;
    int from, to;
};

class LevelChangeTest : public ZStreamTest, public ::testing::WithParamInterface<LevelChange> {};

// What was written before the change keeps the old level: the data is zlib's for
// the same calls, the old level's blocks ended before deflateParams.
TEST_P(LevelChangeTest, DataBeforeTheChangeKeepsTheOldLevel)
{
    const LevelChange &c = GetParam();
    WritingObject w(host, Sink::BareBinaryStream);
    w.object().set("Level", c.from);
    // The second step carries c.to, so the reference starts at c.from, takes the first text,
    // changes level and then takes the second. The object below gets the same calls in the same
    // order, which the byte comparison depends on.
    const std::vector<Step> steps = {{kNoChange, sample_text(40000)}, {c.to, sample_text(60000).substr(20000)}};
    w.object().call(kWrite, host.string(steps[0].data));
    w.object().set("Level", c.to);
    EXPECT_EQ(w.object().call<int32_t>(kLastError), 0);
    EXPECT_EQ(w.object().get<int32_t>("Level"), c.to);
    w.object().call(kWrite, host.string(steps[1].data));
    w.object().call("Close");
    EXPECT_EQ(w.object().call<int32_t>(kLastError), 0);

    std::string back;
    // This sink holds bare deflate data, so held() goes to raw_inflate as it is, with no gzip
    // header or trailer to strip.
    ASSERT_TRUE(raw_inflate(w.held(), &back));
    EXPECT_EQ(back, steps[0].data + steps[1].data);
    // SixToStored and StoredToNine are checked by the round trip alone, since stored block sizes
    // depend on output space. The other three must match byte for byte. That includes
    // ThreeToThree, so setting the level already in force may not add anything the reference
    // lacks.
    if (c.from != 0 && c.to != 0) {
        EXPECT_EQ(w.held(), zlib_deflate(c.from, steps, kBareDeflate));
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, LevelChangeTest,
                         ::testing::Values(LevelChange{"OneToNine", 1, 9}, LevelChange{"NineToOne", 9, 1},
                                           LevelChange{"SixToStored", 6, 0}, LevelChange{"StoredToNine", 0, 9},
                                           LevelChange{"ThreeToThree", 3, 3}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ZStreamMembers, LevelMinusOneIsTheDefault)
{
    WritingObject w(host, Sink::BareBinaryStream);
    EXPECT_EQ(w.object().get<int32_t>("Level"), 6);
    // Level goes to 2 first because a new object already answers 6. Without this step, a -1 that
    // was silently ignored would still pass; with it, the getter would answer 2.
    w.object().set("Level", 2);
    w.object().set("Level", -1);
    EXPECT_EQ(w.object().call<int32_t>(kLastError), 0);
    EXPECT_EQ(w.object().get<int32_t>("Level"), 6);
}

class LevelRefusedTest : public ZStreamTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(LevelRefusedTest, AValueOutsideTheLevelsIsRefusedAndTheLevelStays)
{
    WritingObject w(host, Sink::WriterObject);
    // 3 differs from the default 6, so a refused value that reset the level to the default would
    // show up below.
    w.object().set("Level", 3);
    w.object().set("Level", GetParam());
    EXPECT_EQ(w.object().call<int32_t>(kLastError), kRefused);
    EXPECT_EQ(w.object().get<int32_t>("Level"), 3);
    const std::string data = sample_text(10000);
    w.object().call(kWrite, host.string(data));
    w.object().call("Close");
    // The refusal does not stick: LastError was -2 after the setter and has to be back at 0 once a
    // normal write and Close have gone through.
    EXPECT_EQ(w.object().call<int32_t>(kLastError), 0);
    std::string back;
    ASSERT_TRUE(gunzip_members(w.held(), &back));
    EXPECT_EQ(back, data);
}

// -2 and 10 lie just outside the accepted range of -1 to 9. The two extremes would catch a value
// narrowed before it is checked: the low byte of INT32_MIN is 0 and that of INT32_MAX is 0xFF, or
// -1 as a signed byte, and both would then look like valid levels.
INSTANTIATE_TEST_SUITE_P(Values, LevelRefusedTest, ::testing::Values(-2, 10, INT32_MIN, INT32_MAX));

// ---- objects without a stream opened for writing --------------------------------------

enum class NotWriting { ZStreamReading, WriterClosed, WriterFailedOpen, ZStreamClosed };

struct NotWritingCase {
    const char *name;
    NotWriting kind;
};

class NotWritingTest : public ZStreamTest, public ::testing::WithParamInterface<NotWritingCase> {
protected:
    // Builds the object for the case at hand. ZStreamReading comes back with an open stream, while
    // the other three have none, either because Close was called or because the open failed. The
    // gzip file is written first so that the reading case has a member to open.
    Object make()
    {
        write_file(path_.str(), gzip_member("some data"));
        switch (GetParam().kind) {
        case NotWriting::ZStreamReading: return host.create("ZStream", kOverFile, host.folder_item(path_.str()), false);
        case NotWriting::WriterClosed: {
            Object w = host.create("ZStreamWriter", kWriterToFile, host.folder_item(path_.str()));
            w.call("Close");
            return w;
        }
        case NotWriting::WriterFailedOpen:
            // The directory in this path does not exist, so the file cannot be created and the
            // constructor fails.
            return host.create("ZStreamWriter", kWriterToFile, host.folder_item(path_.str() + ".missing/x.gz"));
        case NotWriting::ZStreamClosed: {
            Object z = host.create("ZStream", kOverFile, host.folder_item(path_.str()), true);
            z.call("Close");
            return z;
        }
        }
        // Each enumerator returns inside the switch, so this is reached only by a value outside
        // the enum. A new kind needs its own case above, or its tests get an empty Object.
        return {};
    }
    TempPath path_{".gz"};
};

TEST_P(NotWritingTest, LevelAnswersTheDefaultAndRefusesEveryValue)
{
    Object o = make();
    EXPECT_EQ(o.get<int32_t>("Level"), 6);
    // A writing object accepts all three values, so a refusal here comes from the state of the
    // object and not from the number.
    for (int32_t value : {9, -1, 0}) {
        o.set("Level", value);
        EXPECT_EQ(o.call<int32_t>(kLastError), kRefused) << value;
        EXPECT_EQ(o.get<int32_t>("Level"), 6) << value;
    }
}

// Reading refuses Flush; without a stream it does nothing, as Write.
TEST_P(NotWritingTest, FlushIsRefusedWhileReadingAndDoesNothingWithoutAStream)
{
    Object o = make();
    // A failed open has already left its error in LastError. Taking the value before Flush lets
    // the last check show that Flush neither clears nor replaces it.
    const int32_t before = o.call<int32_t>(kLastError);
    o.call(kFlush);
    if (GetParam().kind == NotWriting::ZStreamReading) {
        EXPECT_EQ(o.call<int32_t>(kLastError), kRefused);
        // The refused Flush must not disturb the reading side: the whole member still comes out
        // afterwards, from its first byte.
        EXPECT_EQ(read_all(o, 100), "some data");
    } else {
        EXPECT_EQ(o.call<int32_t>(kLastError), before);
    }
}

INSTANTIATE_TEST_SUITE_P(Objects, NotWritingTest,
                         ::testing::Values(NotWritingCase{"ZStreamReading", NotWriting::ZStreamReading},
                                           NotWritingCase{"WriterClosed", NotWriting::WriterClosed},
                                           NotWritingCase{"WriterFailedOpen", NotWriting::WriterFailedOpen},
                                           NotWritingCase{"ZStreamClosed", NotWriting::ZStreamClosed}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- Flush -------------------------------------------------------------------------

class FlushTest : public ZStreamTest, public ::testing::WithParamInterface<SinkCase> {};

// After Flush the sink holds complete deflate data of everything written, as many
// bytes as CompressedSize says; writing then goes on in the same member.
TEST_P(FlushTest, TheSinkHoldsEverythingWrittenRightAfterIt)
{
    WritingObject w(host, GetParam().sink);
    const std::string first = sample_text(50000) + sample_random(3000);
    w.object().call(kWrite, host.string(first));
    w.object().call(kFlush);
    EXPECT_EQ(w.object().call<int32_t>(kLastError), 0);

    // Framing has to be gone at this point, because inflate_flushed starts at the first deflate
    // block. The comparison with CompressedSize below therefore means that the property counts
    // deflate bytes without the gzip header.
    const std::string flushed = w.deflate_data(false);
    std::string inflated;
    ASSERT_TRUE(inflate_flushed(flushed, &inflated));
    EXPECT_EQ(inflated, first);
    if (GetParam().sink != Sink::ZStreamOverFile && GetParam().sink != Sink::ZStreamOverWriter) {
        EXPECT_EQ(static_cast<size_t>(w.object().get<int32_t>("CompressedSize")), flushed.size());
    }

    // A second Flush with nothing new pushes nothing and is no error.
    w.object().call(kFlush);
    // zlib's deflate answers Z_BUF_ERROR to a repeated flush with no new input. That answer is
    // harmless and must not reach LastError.
    EXPECT_EQ(w.object().call<int32_t>(kLastError), 0);
    EXPECT_EQ(w.deflate_data(false), flushed);

    const std::string second = sample_text(20000);
    w.object().call(kWrite, host.string(second));
    w.object().call("Close");
    EXPECT_EQ(w.object().call<int32_t>(kLastError), 0);
    std::string back;
    int members = 0;
    ASSERT_TRUE(w.inflate_held(&back, &members));
    // Bare deflate has no members to count, so the check is for framed sinks. A count of 1 proves
    // that Flush did not finish the member and start another for the second write.
    if (w.framed()) {
        EXPECT_EQ(members, 1);
    }
    EXPECT_EQ(back, first + second);
}

INSTANTIATE_TEST_SUITE_P(Sinks, FlushTest, ::testing::ValuesIn(kEverySink),
                         [](const auto &info) { return sink_name(info.param); });

// A file that cannot take the data fails at Flush already, not only at Close.
TEST_F(ZStreamMembers, FlushReportsAFileThatCannotTakeTheData)
{
#if defined(_WIN32)
    GTEST_SKIP() << "no file size limit on Windows";
#else
    FileSizeLimit headerOnly(10); // the disk fills up right after the header
    for (const char *cls : {"ZStreamWriter", "ZStream"}) {
        SCOPED_TRACE(cls);
        TempPath file(".gz");
        Object item = host.folder_item(file.str());
        Object w = std::string(cls) == "ZStream" ? host.create(cls, kOverFile, item, true)
                                                 : host.create(cls, kWriterToFile, item);
        ASSERT_EQ(w.call<int32_t>(kLastError), 0);
        w.call(kWrite, host.string("a line for the log\n"));
        // The 19 bytes are still held back in memory at this point, so the write succeeds although
        // the file has no room for them. The error can show only once Flush pushes them out.
        EXPECT_EQ(w.call<int32_t>(kLastError), 0);
        w.call(kFlush);
        EXPECT_EQ(w.call<int32_t>(kLastError), Z_ERRNO);
        w.call("Close");
        // Close has to report the failure again, so a caller that checks LastError only at the end
        // still learns that data was lost.
        EXPECT_EQ(w.call<int32_t>(kLastError), Z_ERRNO);
    }
#endif
}

// ---- reading objects -----------------------------------------------------------------

enum class Source { ReaderOverFile, ReaderOverChannel, ZStreamOverFile, ZStreamOverChannel };

struct SourceCase {
    const char *name;
    Source source;
};

const SourceCase kSources[] = {
    {"ReaderOverFile", Source::ReaderOverFile},
    {"ReaderOverChannel", Source::ReaderOverChannel},
    {"ZStreamOverFile", Source::ZStreamOverFile},
    {"ZStreamOverChannel", Source::ZStreamOverChannel},
};

bool over_file(Source source) { return source == Source::ReaderOverFile || source == Source::ZStreamOverFile; }

// A stream object reading `bytes` from one kind of source.
class ReadingObject {
public:
    ReadingObject(Host &host, Source source, const std::string &bytes)
        : input_(host, over_file(source) ? Over::File : Over::Channel, bytes),
          object_(source == Source::ReaderOverFile || source == Source::ReaderOverChannel ? input_.zstream_reader(host)
                                                                                          : input_.zstream(host))
    {
    }
    const Object &object() const { return object_; }

private:
    // The order of these two members matters. object_ is built from input_, so input_ must be
    // constructed first, and since destruction runs in reverse, the reader goes away while its
    // source still exists.
    StreamInput input_;
    Object object_;
};

struct Fields {
    std::string name, comment;
    int32_t modificationTime;
};

// Each string getter answers a new string whose one reference is the caller's.
std::string fresh_string(Host &host, const Object &o, const char *property)
{
    // Both strings are held at the same time on purpose. If the first were released before the
    // second was fetched, its address could be reused and the pointer comparison would mean
    // nothing. A reference count of 1 shows that the object keeps no hold on the string it handed
    // out. An empty field must still be a real string, not nil.
    String first = o.get<String>(property);
    String second = o.get<String>(property);
    EXPECT_FALSE(first.is_nil()) << property;
    EXPECT_NE(first.get(), second.get()) << property;
    EXPECT_EQ(host.references(first.get()), 1) << property;
    EXPECT_EQ(first.view(), second.view()) << property;
    return first.str();
}

void expect_fields(Host &host, const Object &o, const Fields &expected)
{
    EXPECT_EQ(fresh_string(host, o, "Name"), expected.name);
    EXPECT_EQ(fresh_string(host, o, "Comment"), expected.comment);
    EXPECT_EQ(o.get<int32_t>("ModificationTime"), expected.modificationTime);
}

// ---- the header's fields -------------------------------------------------------------

constexpr int kFlagHeaderCrc = 0x02, kFlagExtra = 0x04, kFlagName = 0x08, kFlagComment = 0x10;

std::string long_text(size_t size)
{
    // The alphabet repeats every 26 characters, so a lost or doubled character shifts all that
    // follows. Cut at 4096, the text ends at index 4095, and 4095 % 26 is 13, the letter n.
    std::string s;
    for (size_t i = 0; s.size() < size; ++i)
        s += static_cast<char>('a' + i % 26);
    return s;
}

struct HeaderCase {
    const char *name;
    GzipMember member;
    Fields expected;
};

std::vector<HeaderCase> header_cases()
{
    const std::string data = sample_text(30000);
    const std::string longName = long_text(10000);
    const std::string longComment = long_text(5000);
    // Cases that set no mtime expect 0x04030201, whose four bytes all differ, so a wrong byte
    // order would show. The time is unsigned in the header but read as int32_t: 0x80000064 comes
    // out as -2147483548. Names and comments stop at 4096 bytes, yet "after" must still be found
    // behind the 10000-byte name, so the reader has to skip to the terminating zero. The Latin-1
    // bytes come back unconverted.
    return {
        {"NoOptionalFields", {.data = data, .mtime = 0}, {"", "", 0}},
        {"NameAndTime",
         {.data = data, .flags = kFlagName, .name = "notes.txt", .mtime = 1700000000},
         {"notes.txt", "", 1700000000}},
        {"CommentOnly", {.data = data, .flags = kFlagComment, .comment = "by hand"}, {"", "by hand", 0x04030201}},
        {"EveryFieldWithExtraAndHeaderCrc",
         {.data = data, .flags = kAllOptionalFields, .name = "all.txt", .comment = "with a comment", .mtime = 12345},
         {"all.txt", "with a comment", 12345}},
        {"Latin1Name",
         {.data = data, .flags = kFlagName | kFlagHeaderCrc, .name = "caf\xe9 \xfc\xff.txt", .mtime = 1},
         {"caf\xe9 \xfc\xff.txt", "", 1}},
        {"TimePastJanuary2038",
         {.data = data, .flags = kFlagName, .name = "late", .mtime = 0x80000064u},
         {"late", "", static_cast<int32_t>(0x80000064u)}},
        {"LongNameIsCutAndTheRestSkipped",
         {.data = data, .flags = kFlagName | kFlagComment | kFlagExtra, .name = longName, .comment = "after"},
         {longName.substr(0, 4096), "after", 0x04030201}},
        {"LongCommentIsCut",
         {.data = data, .flags = kFlagComment | kFlagHeaderCrc, .comment = longComment, .mtime = 7},
         {"", longComment.substr(0, 4096), 7}},
    };
}

// The size_t is an index into header_cases(), which builds its list anew on each call. The range,
// the test names and the test body all call it, so it must give the same cases in the same order
// every time.
class HeaderFieldsTest : public ZStreamTest, public ::testing::WithParamInterface<std::tuple<size_t, SourceCase>> {};

TEST_P(HeaderFieldsTest, AnswerTheStoredFieldsFromTheConstructorOn)
{
    const HeaderCase c = header_cases()[std::get<0>(GetParam())];
    ReadingObject r(host, std::get<1>(GetParam()).source, c.member.bytes());
    EXPECT_EQ(r.object().call<int32_t>(kLastError), 0);
    // Nothing has been read yet, so the constructor itself must have parsed the header. The same
    // check after read_all shows that reaching the end of the data does not clear the fields.
    expect_fields(host, r.object(), c.expected);
    EXPECT_FALSE(r.object().get<bool>("PassThrough"));
    EXPECT_EQ(read_all(r.object(), 7000), c.member.data);
    EXPECT_EQ(r.object().call<int32_t>(kLastError), 0);
    expect_fields(host, r.object(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Headers, HeaderFieldsTest,
                         ::testing::Combine(::testing::Range<size_t>(0, header_cases().size()),
                                            ::testing::ValuesIn(kSources)),
                         [](const auto &info) {
                             return std::string(header_cases()[std::get<0>(info.param)].name) + "_" +
                                    std::get<1>(info.param).name;
                         });

class MembersTest : public ZStreamTest, public ::testing::WithParamInterface<SourceCase> {
protected:
    const GzipMember first{.data = sample_text(30000), .flags = kFlagName, .name = "first.txt", .mtime = 111};
    const GzipMember second{.data = sample_random(5000),
                            .flags = kFlagName | kFlagComment,
                            .name = "second.txt",
                            .comment = "the second",
                            .mtime = 0x90000000u};
    const Fields firstFields{"first.txt", "", 111};
    // 0x90000000 is above INT32_MAX, so the property answers -1879048192.
    const Fields secondFields{"second.txt", "the second", static_cast<int32_t>(0x90000000u)};
};

// The fields follow the members: the next member's from the Read that reaches the
// end of the one before; bytes after the last member keep its fields; a rewind
// answers the first member's again.
TEST_P(MembersTest, FieldsFollowTheMemberBeingRead)
{
    const std::string trailing = "plain bytes after the members\n";
    ReadingObject r(host, GetParam().source, first.bytes() + second.bytes() + trailing);
    const Object &o = r.object();
    expect_fields(host, o, firstFields);

    // Stopping 100 bytes short keeps the first member unfinished, so its fields must still be in
    // place. The next Read of 200 then takes the last 100 bytes of this member and the first 100
    // of the second in one call, and the fields switch with it.
    const int32_t most = static_cast<int32_t>(first.data.size()) - 100;
    EXPECT_EQ(o.call<String>(kRead, most).view(), first.data.substr(0, static_cast<size_t>(most)));
    expect_fields(host, o, firstFields);

    EXPECT_EQ(o.call<String>(kRead, 200).view(),
              first.data.substr(static_cast<size_t>(most)) + second.data.substr(0, 100));
    expect_fields(host, o, secondFields);
    EXPECT_FALSE(o.get<bool>("PassThrough"));

    // The trailing text has no header of its own, so PassThrough turns true while the fields stay
    // those of the second member.
    EXPECT_EQ(read_all(o, 4000), second.data.substr(100) + trailing);
    EXPECT_EQ(o.call<int32_t>(kLastError), 0);
    EXPECT_TRUE(o.get<bool>("PassThrough"));
    expect_fields(host, o, secondFields);

    // Going back to 0 is tried with the file sources alone. The first header has to be parsed
    // again, which also turns PassThrough back to false.
    if (over_file(GetParam().source)) {
        o.call(kSeek, 0, false);
        EXPECT_EQ(o.call<int32_t>(kLastError), 0);
        expect_fields(host, o, firstFields);
        EXPECT_FALSE(o.get<bool>("PassThrough"));
        EXPECT_EQ(o.call<String>(kRead, 10).view(), first.data.substr(0, 10));
    }
}

// A following header that is cut or corrupt leaves nothing of itself.
TEST_P(MembersTest, ABadNextHeaderLeavesNoPartOfIt)
{
    // Flag byte 0x08 promises a name, but the input ends before its terminating zero. The explicit
    // length of 10 is needed because the header contains zero bytes, at which a plain C string
    // would stop.
    const std::string cut = std::string("\x1f\x8b\x08\x08\x01\x02\x03\x04\x00\x03", 10) + "partial name";
    // The method byte is 7 where gzip knows only 8, deflate. The name is complete and deflate data
    // follows, so a reader that skipped the method check would go on and store "bad method".
    const std::string badMethod = std::string("\x1f\x8b\x07\x08\x01\x02\x03\x04\x00\x03", 10) + "bad method" +
                                  std::string(1, '\0') + raw_deflate("x");
    for (const std::string &next : {cut, badMethod}) {
        ReadingObject r(host, GetParam().source, first.bytes() + next);
        const Object &o = r.object();
        read_all(o, 5000);
        EXPECT_EQ(o.call<int32_t>(kLastError), Z_DATA_ERROR);
        const std::string name = o.get<String>("Name").str();
        // Either answer is accepted, an emptied field or the one from the first member. The bad
        // headers carry other names and the time 0x04030201, so any part of them that leaked
        // through would match neither.
        EXPECT_TRUE(name.empty() || name == "first.txt") << name;
        const int32_t mtime = o.get<int32_t>("ModificationTime");
        EXPECT_TRUE(mtime == 0 || mtime == 111) << mtime;
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, MembersTest, ::testing::ValuesIn(kSources),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- PassThrough ---------------------------------------------------------------------

struct PassThroughCase {
    const char *name;
    std::string bytes;
    bool atOpen, atEnd;
    std::string data;
};

std::vector<PassThroughCase> pass_through_cases()
{
    const std::string text = sample_text(20000);
    const std::string deflated = raw_deflate(text);
    // Bare deflate has no signature to recognise, so it is delivered as it stands, like text.
    // Empty input has no bytes to pass through and answers false at both points without an error.
    // GzipThenTrailingBytes is the case where the answer changes along the way, from false at the
    // open to true at the end.
    return {
        {"Text", text, true, true, text},
        {"BareDeflate", deflated, true, true, deflated},
        {"Empty", "", false, false, ""},
        {"Gzip", gzip_member(text), false, false, text},
        {"GzipThenTrailingBytes", gzip_member(text) + "tail", false, true, text + "tail"},
    };
}

class PassThroughTest : public ZStreamTest, public ::testing::WithParamInterface<std::tuple<size_t, SourceCase>> {};

TEST_P(PassThroughTest, TellsWhetherTheBytesAreTheInputItself)
{
    const PassThroughCase c = pass_through_cases()[std::get<0>(GetParam())];
    ReadingObject r(host, std::get<1>(GetParam()).source, c.bytes);
    EXPECT_EQ(r.object().get<bool>("PassThrough"), c.atOpen);
    EXPECT_EQ(read_all(r.object(), 3000), c.data);
    EXPECT_EQ(r.object().call<int32_t>(kLastError), 0);
    EXPECT_EQ(r.object().get<bool>("PassThrough"), c.atEnd);
    if (c.atOpen)
        expect_fields(host, r.object(), {"", "", 0});
    // Close has to reset PassThrough even where it was true a moment before, as in the Text case.
    r.object().call("Close");
    EXPECT_FALSE(r.object().get<bool>("PassThrough"));
}

INSTANTIATE_TEST_SUITE_P(Inputs, PassThroughTest,
                         ::testing::Combine(::testing::Range<size_t>(0, pass_through_cases().size()),
                                            ::testing::ValuesIn(kSources)),
                         [](const auto &info) {
                             return std::string(pass_through_cases()[std::get<0>(info.param)].name) + "_" +
                                    std::get<1>(info.param).name;
                         });

// Writing, closed and failed objects answer false, empty strings and 0.
TEST_F(ZStreamMembers, WritingClosedAndFailedObjectsAnswerNoInput)
{
    TempPath path(".gz");
    // The file stores a name on purpose: if the closed reader kept its header fields, "kept?"
    // would come back instead of an empty string.
    write_file(path.str(), GzipMember{.data = "x", .flags = kFlagName, .name = "kept?"}.bytes());
    Object writing = host.create("ZStream", kOverFile, host.folder_item(path.str() + ".out"), true);
    Object closed = host.create("ZStreamReader", kReaderFromFile, host.folder_item(path.str()));
    closed.call("Close");
    Object failed = host.create("ZStreamReader", kReaderFromFile, host.folder_item(path.str() + ".missing"));
    for (const Object *o : {&writing, &closed, &failed}) {
        EXPECT_FALSE(o->get<bool>("PassThrough"));
        expect_fields(host, *o, {"", "", 0});
    }
    // The object is closed before the file is removed because Windows does not normally delete a
    // file that is still open. The .out file is removed by hand, since the TempPath was made for
    // the name without that ending.
    writing.call("Close");
    std::remove((path.str() + ".out").c_str());
}

} // namespace
