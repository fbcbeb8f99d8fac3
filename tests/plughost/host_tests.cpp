// The host's own contract: accounting, the resolver, declarations and channels.
#include <cstdlib>
#include <filesystem>
#include <optional>

#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#endif

#include "files.h"
#include "host_fixture.h"
#include "sample_data.h"

using namespace plughost;

using HostAccounting = HostTest;

TEST_F(HostAccounting, StringsBalanceWhenEveryReferenceIsGivenBack)
{
    {
        String s = host.string("abc");
        String t = s;
        EXPECT_EQ(host.references(s.get()), 2);
        EXPECT_EQ(t.view(), "abc");
    }
    EXPECT_EQ(host.live_strings(), 0u);
}

TEST_F(HostAccounting, ReleaseBelowZeroIsAViolation)
{
    HostString raw = host.string("x").release();
    host.unlock(raw);
    host.unlock(raw);
    ASSERT_EQ(host.violations().size(), 1u);
    host.reset();
}

TEST_F(HostAccounting, WritesOutsideAStringAreCaught)
{
    HostString s = host.build_string(nullptr, 4);
    reinterpret_cast<char *>(s->storage)[0] = 'x'; // the byte before the text
    host.unlock(s);
    EXPECT_EQ(host.violations().size(), 1u);
    HostString t = host.build_string(nullptr, 4);
    t->length = 5;
    host.unlock(t);
    EXPECT_EQ(host.violations().size(), 2u);
    host.reset();
}

// Host code that reads a string it no longer holds gets the empty text, and the
// read is recorded.
TEST_F(HostAccounting, ReadingAReleasedStringIsAViolation)
{
    HostString raw = host.string("gone").release();
    host.unlock(raw);
    EXPECT_EQ(text_of(raw), "");
    ASSERT_EQ(host.violations().size(), 1u);
    EXPECT_EQ(host.take_violations()[0].what, "a string that is not alive was read");
}

// A released handle keeps its memory for a quarantine of later releases, so a late
// use of it is caught rather than landing on a new handle; a string's slot is
// reused right after, so memory stays bounded.
TEST_F(HostAccounting, ReleasedHandlesAreReusedOnlyAfterTheQuarantine)
{
    const void *string = host.string("x").get();
    const void *object = host.memory_block(1).get();
    for (size_t i = 0; i < Accounting::kQuarantine; i += 2) {
        ASSERT_NE(host.string("y").get(), string) << "after " << i << " releases";
        ASSERT_NE(host.memory_block(1).get(), object) << "after " << i << " releases";
    }
    EXPECT_EQ(host.string("z").get(), string);
}

TEST_F(HostAccounting, NilLocksAndUnlocksDoNothing)
{
    host.lock(kNilString);
    host.unlock(kNilString);
    host.lock(kNilObject);
    host.unlock(kNilObject);
    EXPECT_TRUE(host.violations().empty());
}

TEST_F(HostAccounting, ObjectsAreFreedAtTheirLastRelease)
{
    Object block = host.memory_block(16);
    {
        Object again = block;
        EXPECT_EQ(host.references(block.get()), 2);
    }
    EXPECT_EQ(host.references(block.get()), 1);
    block = Object();
    EXPECT_EQ(host.live_objects(), 0u);
}

using HostResolverTest = HostTest;

TEST_F(HostResolverTest, LogsEveryNameAndLacksWhatItIsToldToLack)
{
    HostResolver resolve = resolver();
    EXPECT_NE(resolve("REALBuildString"), nullptr);
    host.remove_service("REALBuildString");
    EXPECT_EQ(resolve("REALBuildString"), nullptr);
    host.restore_service("REALBuildString");
    EXPECT_NE(resolve("REALBuildString"), nullptr);
    EXPECT_EQ(resolve("NoSuchService"), nullptr);
    EXPECT_EQ(host.resolver_log(),
              (std::vector<std::string>{"REALBuildString", "REALBuildString", "REALBuildString", "NoSuchService"}));
}

TEST(Declarations, ParseNamesParametersAndResult)
{
    struct Case {
        const char *text;
        const char *name;
        std::vector<std::string> params;
        const char *result;
    } cases[] = {
        {"Close", "Close", {}, ""},
        {"Constructor()", "Constructor", {}, ""},
        {"Read(count as Integer) as String", "Read", {"Integer"}, "String"},
        {"Seek(offset as Integer,relative as Boolean)", "Seek", {"Integer", "Boolean"}, ""},
        {"Constructor(write as Boolean,writer as IStreamWriter,reader as IStreamReader)",
         "Constructor",
         {"Boolean", "IStreamWriter", "IStreamReader"},
         ""},
    };
    for (const Case &c : cases) {
        Declaration d = Declaration::parse(c.text);
        EXPECT_EQ(d.name, c.name) << c.text;
        EXPECT_EQ(d.paramTypes, c.params) << c.text;
        EXPECT_EQ(d.resultType, c.result) << c.text;
    }
    EXPECT_EQ(kind_of_type("IStreamWriter"), Kind::Object);
    EXPECT_EQ(kind_of_type("Integer"), Kind::Integer);
}

using HostChannels = HostTest;

TEST_F(HostChannels, ScriptedReaderAnswersInBlocksAndFailsOnCue)
{
    Object reader = host.make<ScriptedReader>("abcdefgh");
    auto *r = reader.as<ScriptedReader>();
    r->blockSizes = {3};
    r->failAtCall = 3;
    auto lookup = service<GetInterfaceRoutineFn>("GetInterfaceRoutine");
    auto read = reinterpret_cast<ReadRoutine>(lookup(reader.get(), "IStreamReader", "Read"));
    auto lastError = reinterpret_cast<LastErrorRoutine>(lookup(reader.get(), "IStreamReader", "LastError"));
    EXPECT_EQ(lookup(reader.get(), "IStreamWriter", "Read"), nullptr);
    ASSERT_NE(read, nullptr);
    ASSERT_NE(lastError, nullptr);
    EXPECT_EQ(String::adopt(read(reader.get(), 100)).view(), "abc");
    EXPECT_EQ(lastError(reader.get()), 0);
    EXPECT_EQ(String::adopt(read(reader.get(), 2)).view(), "de");
    EXPECT_EQ(String::adopt(read(reader.get(), 100)).view(), "");
    EXPECT_EQ(lastError(reader.get()), 5);
    EXPECT_EQ(r->readCounts, (std::vector<int32_t>{100, 2, 100}));
}

// Counts cross from size_t to the 32-bit Integer only when they fit.
TEST(IntegerCounts, FitOrAreRefused)
{
    struct Case {
        size_t count;
        std::optional<int32_t> integer;
    } cases[] = {
        {0, 0},
        {1, 1},
        {size_t(INT32_MAX), INT32_MAX},
        {size_t(INT32_MAX) + 1, std::nullopt},
        {size_t(UINT32_MAX), std::nullopt},
        {SIZE_MAX, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(integer_count(c.count), c.integer) << c.count;
}

// A load that fails leaves nothing behind: the library is closed and its private
// copy, with the folder made for it, is gone. The temporary folder is one of the
// test's own, so that what is left in it shows.
class FailedLoads : public HostTest, public ::testing::WithParamInterface<const char *> {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        temp_ = fresh_temp_folder("kp-failed-loads");
        source_ = fresh_temp_folder("kp-failed-loads-source");
        saved_ = std::filesystem::temp_directory_path().string();
        set_temp_folder(temp_);
    }
    void TearDown() override
    {
        set_temp_folder(saved_);
        std::filesystem::remove_all(temp_);
        std::filesystem::remove_all(source_);
        HostTest::TearDown();
    }
    static void set_temp_folder(const std::string &folder)
    {
#if defined(_WIN32)
        SetEnvironmentVariableA("TMP", folder.c_str());
        SetEnvironmentVariableA("TEMP", folder.c_str());
#else
        setenv("TMPDIR", folder.c_str(), 1);
#endif
    }
    bool temp_is_empty() const { return std::filesystem::is_empty(temp_); }

    std::string temp_, source_, saved_;
};

// The library to load for each case, made in `folder` when it is not a built one.
std::string library_for(const std::string &kind, const std::string &folder)
{
    std::filesystem::path tests = std::filesystem::path(plugin_dir()).parent_path() / "tests";
    if (kind == "NoEntryPoint")
        return (tests / std::filesystem::path(plugin_path("KpNoEntry")).filename()).string();
    std::string path = (std::filesystem::path(folder) / plugin_file_name("NotALibrary")).string();
    if (kind == "NotALibrary")
        write_file(path, "plain text, not a library\n");
    return path; // "Missing": never made
}

TEST_P(FailedLoads, LeaveNoPrivateCopy)
{
    const std::string library = library_for(GetParam(), source_);
    const size_t classes = host.classes().size();
    EXPECT_ANY_THROW(load_private_copy(library));
    EXPECT_TRUE(temp_is_empty());
    EXPECT_EQ(host.classes().size(), classes);
}

INSTANTIATE_TEST_SUITE_P(Libraries, FailedLoads, ::testing::Values("Missing", "NotALibrary", "NoEntryPoint"),
                         [](const ::testing::TestParamInfo<const char *> &info) { return std::string(info.param); });

// Each private copy lies in a folder of its own, which unload removes.
TEST_F(FailedLoads, PrivateCopiesHaveFoldersOfTheirOwn)
{
    Plugin &first = load_fresh_plugin("KpStringArray");
    Plugin &second = load_fresh_plugin("KpStringArray");
    size_t folders = 0;
    for (const auto &entry : std::filesystem::directory_iterator(temp_)) {
        EXPECT_TRUE(entry.is_directory()) << entry.path();
        ++folders;
    }
    EXPECT_EQ(folders, 2u);
    unload_private_copy(first);
    unload_private_copy(second);
    EXPECT_TRUE(temp_is_empty());
}

// A moved handle keeps the host's hold on its reference: a plug-in still cannot
// give that reference back.
TEST_F(HostAccounting, AMovedHandleStillHoldsItsReference)
{
    String s = host.string("held");
    String moved = std::move(s);
    service<REALUnlockStringFn>("REALUnlockString")(moved.get());
    EXPECT_TRUE(host.is_live(moved.get()));
    EXPECT_EQ(host.references(moved.get()), 1);
    ASSERT_EQ(host.take_violations().size(), 1u);
}

// routine<R, A...> types a plug-in method's routine by the kinds the caller uses,
// and refuses kinds the declaration does not have.
TEST_F(HostAccounting, TypedRoutinesCheckTheirKinds)
{
    load_plugin_once("KpStringArray");
    Object array = host.create("StringArray", "Constructor()");
    String item = host.string("x");
    routine<void, HostString>(array, "Append(item as String)")(array.get(), item.get());
    EXPECT_EQ(routine<int32_t>(array, "Count() as Integer")(array.get()), 1);
    EXPECT_THROW(routine<bool>(array, "Count() as Integer"), CallError);
    EXPECT_THROW((routine<void, int32_t>(array, "Append(item as String)")), CallError);
    EXPECT_THROW((routine<void, HostString, bool>(array, "Append(item as String)")), CallError);
}

// Strings of every layout (text in the slot of its size, or storage of its own past
// the largest slot) keep their text and catch the writes around it.
class StringLayouts : public HostTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(StringLayouts, KeepTheirTextAndCatchWritesPastIt)
{
    const int32_t length = GetParam();
    const std::string text = sample_text(static_cast<size_t>(length));
    HostString s = host.build_string(text.data(), length);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(text_of(s), text);
    EXPECT_EQ(reinterpret_cast<const char *>(s->storage)[1 + length], '\0');
    reinterpret_cast<char *>(s->storage)[2 + length] ^= 1; // the canary after the zero
    host.unlock(s);
    ASSERT_EQ(host.violations().size(), 1u) << length;
    EXPECT_EQ(host.take_violations()[0].what, "a released string: bytes past its text were written");
}

INSTANTIATE_TEST_SUITE_P(Lengths, StringLayouts, ::testing::Values(0, 1, 8, 9, 33, 34, 224, 225, 1000, 70000));

// StringStrCompare orders bytewise, a prefix first, whether the texts lie in their
// slots or in storage of their own, and wherever within or past a word of eight
// bytes they first differ.
struct ComparedPair {
    std::string a;
    std::string b;
};

std::string repeated(size_t n, char c, std::string tail = "") { return std::string(n, c) + tail; }

class StringComparison : public HostTest, public ::testing::WithParamInterface<ComparedPair> {};

TEST_P(StringComparison, IsBytewiseWithAPrefixFirst)
{
    auto compare = reinterpret_cast<StringStrCompareFn>(resolver()("StringStrCompare"));
    const ComparedPair &pair = GetParam();
    const int expected = pair.a < pair.b ? -1 : pair.a > pair.b ? 1 : 0;
    String a = host.string(pair.a), b = host.string(pair.b);
    EXPECT_EQ(compare(a.get(), b.get(), kCompareBytewise), expected) << pair.a << " / " << pair.b;
    EXPECT_EQ(compare(b.get(), a.get(), kCompareBytewise), -expected) << pair.a << " / " << pair.b;
}

INSTANTIATE_TEST_SUITE_P(Pairs, StringComparison,
                         ::testing::Values(ComparedPair{"", ""}, ComparedPair{"", "a"}, ComparedPair{"abc", "abc"},
                                           ComparedPair{"abc", "abd"}, ComparedPair{"b", "abcdefghij"},
                                           ComparedPair{"abcdefg", "abcdefgh"}, ComparedPair{"abcdefgh", "abcdefgh"},
                                           ComparedPair{"abcdefgh", "abcdefgi"}, ComparedPair{"abcdefgh", "abcdefghi"},
                                           ComparedPair{"abcdefghi", "abcdefghj"}, ComparedPair{"azzzzzzz", "baaaaaaa"},
                                           ComparedPair{"12345678azzzzzzz", "12345678baaaaaaa"},
                                           ComparedPair{"abcdefghabcdefg", "abcdefghabcdefh"},
                                           ComparedPair{"abcdefghabcdefgh", "abcdefghabcdefgh!"},
                                           ComparedPair{"a\x01", "a\xff"},
                                           ComparedPair{"a\x80zzzzzzzz", "a\x7fzzzzzzzz"},
                                           ComparedPair{std::string("ab\0c", 4), std::string("ab\0d", 4)},
                                           ComparedPair{std::string("abcdefg\0", 8), "abcdefg"},
                                           ComparedPair{repeated(300, 'x', "a"), repeated(300, 'x', "b")},
                                           ComparedPair{repeated(300, 'x'), repeated(301, 'x')},
                                           ComparedPair{repeated(200, 'x', "b"), repeated(300, 'x', "a")},
                                           ComparedPair{repeated(300, 'x', "a"), repeated(200, 'x', "b")}));

TEST_F(HostAccounting, NilComparesAsTheEmptyString)
{
    auto compare = reinterpret_cast<StringStrCompareFn>(resolver()("StringStrCompare"));
    String empty = host.string(""), a = host.string("a");
    EXPECT_EQ(compare(nullptr, nullptr, kCompareBytewise), 0);
    EXPECT_EQ(compare(nullptr, empty.get(), kCompareBytewise), 0);
    EXPECT_EQ(compare(nullptr, a.get(), kCompareBytewise), -1);
    EXPECT_EQ(compare(a.get(), nullptr, kCompareBytewise), 1);
}
