// Faults from outside the plug-ins: readers that fail, dribble or overflow, files
// that cannot be written, opened or read, a host that cannot make strings or
// memory blocks, and objects dropped without Close in every state. Each case ends
// with a defined status, nothing lost unreported, and host references balanced.
#include <cstdio>
#include <string>

#include "test_folder.h"
#include "zstream_support.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace plughost;

namespace {

// LastError after input or output has failed in the channel or the file; the same value as zlib's
// Z_ERRNO.
constexpr int32_t kZErrno = -1;

// State of a stream once reading has stopped: lastError and eof describe the end of the run, not
// the moment at which a byte was delivered.
struct ReadOutcome {
    std::string data;
    int32_t lastError = 0;
    bool eof = false;
};

class Faults : public ZStreamTest {
protected:
    std::string path(const std::string &name) const { return folder_.path(name); }

    Object reader_over(const Object &reader) { return host.create("ZStreamReader", kReaderFromChannel, reader); }

    Object reader_of_file(const std::string &path)
    {
        // Inside this helper the parameter hides the fixture's path(), so callers hand in a
        // complete path, usually one they got from path() themselves.
        return host.create("ZStreamReader", kReaderFromFile, host.folder_item(path));
    }

    static int32_t last_error(const Object &stream) { return stream.call<int32_t>(kLastError); }

    // Reads until a read delivers nothing.
    static ReadOutcome read_all(const Object &stream)
    {
        ReadOutcome out;
        // The leading :: is needed: an unqualified read_all would find this one-argument member
        // first and not compile.
        out.data = ::read_all(stream, 5000);
        // Taken before EOF is asked, so the value is the one the reading itself left behind.
        out.lastError = last_error(stream);
        out.eof = stream.call<bool>(kEOF);
        return out;
    }

    static bool is_prefix(const std::string &part, const std::string &whole)
    {
        // compare() cuts its range at the end of whole, so "abcd" against "abc" compares unequal
        // instead of reading past the end. An empty part counts as a prefix, which lets a reader
        // that fails before delivering anything pass.
        return whole.compare(0, part.size(), part) == 0 && part.size() <= whole.size();
    }

    // GoogleTest builds a new fixture object for each test, so no two tests share this TestFolder.
    TestFolder folder_{"kp_faults"};
};

// ---- Readers ----

TEST_F(Faults, ReaderFailingAtEachRefillInTurnEndsWithTheChannelError)
{
    const std::string data = sample_random(50000);
    const std::string member = gzip_member(data, 6, 0);

    // A run without faults comes first and counts the channel's reads. That count bounds the loop
    // below, so the test follows the plug-in's own refill pattern instead of assuming a buffer
    // size.
    int refills = 0;
    {
        StreamInput input(host, Over::Channel, member);
        ReadOutcome clean = read_all(input.zstream_reader(host));
        ASSERT_EQ(clean.data, data);
        ASSERT_EQ(clean.lastError, 0);
        refills = static_cast<int>(input.channel()->readCounts.size());
    }
    // Guards the test itself: with fewer refills the loop would hardly reach a failure in the
    // middle of the data.
    ASSERT_GE(refills, 4);
    // Calls are numbered from 1 and the last one is included, so a failure in the final refill
    // must be reported too, even if much of the data has been delivered by then.
    for (int k = 1; k <= refills; ++k) {
        for (bool forever : {false, true}) {
            StreamInput input(host, Over::Channel, member);
            input.channel()->failAtCall = k;
            input.channel()->failForever = forever;
            ReadOutcome out = read_all(input.zstream_reader(host));
            // Data may be missing after a failure, but what was delivered has to be right; the
            // error code below reports the rest as lost.
            EXPECT_TRUE(is_prefix(out.data, data)) << "failure at refill " << k;
            EXPECT_EQ(out.lastError, kZErrno) << "failure at refill " << k << " delivered " << out.data.size();
        }
    }
}

TEST_F(Faults, ReaderAnsweringOneByteAtATimeDeliversEverything)
{
    // Random bytes barely compress, while the run of 20000 equal bytes shrinks to very little.
    // With one input byte per refill the reader meets both many refills for little output and much
    // output from few refills.
    const std::string data = sample_random(3000) + std::string(20000, 'a');
    struct Case {
        const char *name;
        std::string input;
    } cases[] = {
        {"one member", gzip_member(data, 9, 0x1e)},
        {"two members", gzip_member(data, 1, 0) + gzip_member("tail", 6, 0x08)},
        {"bytes that are not gzip", "plain text, passed through"},
    };
    for (const Case &c : cases) {
        std::string expected;
        // Input that does not decode as gzip is expected back unchanged, as in the third case. The
        // assignment also replaces anything a failed decode may have put into expected.
        if (!gunzip_members(c.input, &expected))
            expected = c.input;
        StreamInput input(host, Over::Channel, c.input);
        input.channel()->blockSizes = {1};
        ReadOutcome out = read_all(input.zstream_reader(host));
        EXPECT_EQ(out.data.size(), expected.size()) << c.name;
        // Compared inside EXPECT_TRUE so that a mismatch does not print some 23000 bytes; the size
        // check above gives the useful numbers.
        EXPECT_TRUE(out.data == expected) << c.name;
        EXPECT_EQ(out.lastError, 0) << c.name;
        EXPECT_TRUE(out.eof) << c.name;
    }
}

TEST_F(Faults, ReaderAnsweringMoreThanAskedIsAChannelError)
{
    const std::string data = sample_random(40000);
    const std::string member = gzip_member(data, 6, 0);
    for (int k = 1; k <= 3; ++k) {
        // One byte too many tests the exact limit, 1000 a gross excess; both must end the same
        // way.
        for (int32_t by : {1, 1000}) {
            StreamInput input(host, Over::Channel, member);
            input.channel()->oversizeAtCall = k;
            input.channel()->oversizeBy = by;
            ReadOutcome out = read_all(input.zstream_reader(host));
            EXPECT_TRUE(is_prefix(out.data, data)) << "oversized answer " << k;
            // Strictly less, because a reader that quietly accepted the surplus and carried on to
            // the end would still satisfy the prefix check.
            EXPECT_LT(out.data.size(), data.size()) << "oversized answer " << k;
            EXPECT_EQ(out.lastError, kZErrno) << "oversized answer " << k;
        }
    }
}

// ---- Files ----

// The header goes to the file at the open, so a device that takes nothing fails
// the writer there; every write after takes nothing, and Close reports it.
TEST_F(Faults, FullDeviceFailsAtTheOpenAndAtClose)
{
#ifdef _WIN32
    GTEST_SKIP() << "no full device on Windows";
#else
    // Nothing, 13 bytes and 100000 bytes: the first goes from the failed open straight to Close,
    // the second is small enough to sit in a buffer, the third is large and hard to compress.
    for (const std::string &data : {std::string(), std::string("a little text"), sample_random(100000)}) {
        SCOPED_TRACE(data.size());
        Object w = host.create("ZStreamWriter", kWriterToFile, host.folder_item("/dev/full"));
        ASSERT_EQ(last_error(w), kZErrno);
        if (!data.empty()) {
            w.call(kWrite, host.string(data));
            // LastError moves from -1 at the open to 1 after Write, and Close must bring back -1,
            // so the last check cannot pass on a value left over from the open.
            EXPECT_EQ(last_error(w), 1);
        }
        w.call("Close");
        EXPECT_EQ(last_error(w), kZErrno);
        EXPECT_EQ(w.get<int32_t>("UncompressedSize"), 0) << "Close handed out nothing";
    }
#endif
}

TEST_F(Faults, FullDeviceWithoutCloseStillFinishesInTheDestructor)
{
#ifdef _WIN32
    GTEST_SKIP() << "no full device on Windows";
#else
    Object w = host.create("ZStreamWriter", kWriterToFile, host.folder_item("/dev/full"));
    w.call(kWrite, host.string(sample_random(70000)));
    // Assigning an empty Object drops the test's handle, so the destructor runs here with 70000
    // bytes written and no Close.
    w = Object(); // host references are checked by the fixture
#endif
}

TEST_F(Faults, MissingUnreadableAndDirectoryPaths)
{
    // A missing file, and one in a missing folder: the open fails.
    for (const std::string &p : {path("missing.gz"), path("no/such/folder/file.gz")}) {
        Object r = reader_of_file(p);
        EXPECT_EQ(last_error(r), 1) << p;
        // A reader that never opened still gives defined answers: nil from Read, -2 from
        // ReadBlock, and EOF true, so that a loop running until EOF ends.
        EXPECT_TRUE(r.call<String>(kRead, 10).is_nil()) << p;
        EXPECT_EQ(r.call<int32_t>(kReadBlock), -2) << p;
        EXPECT_TRUE(r.call<bool>(kEOF)) << p;
        EXPECT_EQ(r.get<int32_t>("Position"), 0) << p;
        // The writer would simply create a missing file in an existing folder. The extra "/x" puts
        // its target below something that does not exist, so the open must fail for both paths.
        Object w = host.create("ZStreamWriter", kWriterToFile, host.folder_item(p + "/x"));
        EXPECT_EQ(last_error(w), 1) << p;
        w.call(kWrite, host.string("lost"));
        EXPECT_EQ(last_error(w), 1) << p << ": Write without a stream leaves LastError";
    }

    // A directory: writing cannot open it; reading either cannot open it or fails
    // at the first read, never pretends it is empty.
    {
        Object w = host.create("ZStreamWriter", kWriterToFile, host.folder_item(folder_.str()));
        EXPECT_EQ(last_error(w), 1);
        Object r = reader_of_file(folder_.str());
        // Platforms differ: some let a directory be opened for reading and fail at the read. Where
        // the open is refused already there is nothing further to check.
        if (last_error(r) == 0) {
            ReadOutcome out = read_all(r);
            EXPECT_EQ(out.data, "");
            EXPECT_EQ(out.lastError, kZErrno);
        }
    }
}

TEST_F(Faults, UnreadableFileCannotBeOpened)
{
#ifdef _WIN32
    GTEST_SKIP() << "no permission bits on Windows";
#else
    if (geteuid() == 0)
        GTEST_SKIP() << "running as root, which reads any file";
    const std::string p = path("locked.gz");
    write_file(p, gzip_member("secret", 6, 0));
    // The file has to be written before its permissions are taken away, since mode 0 would refuse
    // the write as well.
    ASSERT_EQ(chmod(p.c_str(), 0), 0);
    Object r = reader_of_file(p);
    EXPECT_EQ(last_error(r), 1);
    EXPECT_TRUE(r.call<String>(kRead, 10).is_nil());
    // Gives the owner access again. The checks above are EXPECTs, which do not leave the test, so
    // this line is reached even when they fail.
    chmod(p.c_str(), 0600);
#endif
}

// ---- A host that cannot make strings or memory blocks ----

TEST_F(Faults, ReadWhenTheHostCannotMakeItsStringAnswersNil)
{
    const std::string p = path("data.gz");
    write_file(p, gzip_member("hello, world", 6, 0));
    Object r = reader_of_file(p);
    ASSERT_EQ(last_error(r), 0);
    // The hook is asked with the length of the string to be built, and true refuses it; here it
    // refuses whatever the length.
    host.faults.failBuildString = [](int32_t) { return true; };
    EXPECT_TRUE(r.call<String>(kRead, 5).is_nil());
    EXPECT_EQ(last_error(r), 0);
    host.faults.failBuildString = nullptr;
    // All 12 bytes come back, including the 5 asked for while strings were refused, so the refused
    // Read must not have moved the position.
    EXPECT_EQ(r.call<String>(kRead, 100).str(), "hello, world") << "a refused string costs no data";
}

TEST_F(Faults, NoPathFromTheHostFailsTheOpen)
{
    const std::string p = path("data.gz");
    write_file(p, gzip_member("x", 6, 0));
    Object folder = host.folder_item(p);
    // The folder item is made beforehand, and strings are refused just while the constructor runs,
    // so that what fails is the plug-in's request for the path.
    host.faults.failBuildString = [](int32_t) { return true; };
    Object r = host.create("ZStreamReader", kReaderFromFile, folder);
    host.faults.failBuildString = nullptr;
    EXPECT_EQ(last_error(r), 1);
}

TEST_F(Faults, WriterObjectWhoseBlocksTheHostCannotMakeReportsTheLoss)
{
    Object sink = host.make<ScriptedWriter>();
    Object w = host.create("ZStreamWriter", kWriterToChannel, sink);
    // The header must have arrived before strings are refused; otherwise the final count of 10
    // would prove nothing.
    ASSERT_EQ(sink.as<ScriptedWriter>()->data.size(), 10u) << "the header";
    host.faults.failBuildString = [](int32_t) { return true; };
    w.call(kWrite, String()); // nil: nothing to do
    const std::string data = sample_random(60000);
    // The test's own string comes from the host as well, so the refusal is lifted while it is
    // made.
    host.faults.failBuildString = nullptr;
    String s = host.string(data);
    // Pieces of up to 4 bytes would still get through. The sink nevertheless has to stay at the 10
    // header bytes, so no short piece may follow the blocks that were lost.
    host.faults.failBuildString = [](int32_t length) { return length > 4; };
    w.call(kWrite, s);
    w.call("Close");
    host.faults.failBuildString = nullptr;
    EXPECT_EQ(last_error(w), kZErrno) << "blocks that never reached the writer";
    EXPECT_EQ(sink.as<ScriptedWriter>()->data.size(), 10u);
}

TEST_F(Faults, NoMemoryBlockFromTheHostLeavesNoBuffer)
{
    const std::string p = path("data.gz");
    write_file(p, gzip_member("block data", 6, 0));
    // Covers both constructors below, so reader and writer alike start without a Buffer.
    host.faults.failNewMemoryBlock = [](int32_t) { return true; };
    Object r = reader_of_file(p);
    Object sink = host.make<ScriptedWriter>();
    Object w = host.create("ZStreamWriter", kWriterToChannel, sink);
    host.faults.failNewMemoryBlock = nullptr;
    ASSERT_EQ(last_error(r), 0);
    EXPECT_TRUE(r.get<Object>("Buffer").is_nil());
    EXPECT_EQ(r.call<int32_t>(kReadBlock), -2) << "no room to read into";
    EXPECT_EQ(last_error(r), -2);
    // Read does not depend on the Buffer, and the -2 from ReadBlock must not keep it from
    // delivering the data.
    EXPECT_EQ(r.call<String>(kRead, 100).str(), "block data");
    w.call(kWriteBlock, 10);
    EXPECT_EQ(last_error(w), 1) << "a block past a buffer of size 0";
    r.call(kBind, w);
    // Neither side has a block to pass on; the call just has to return, with the fixture's
    // reference checks still holding afterwards.
    r.call("ProcessBoundBlock()");
    r.call(kBind, Object());
}

// A size that is no size, or no bytes, leaves nothing to read into or write from.
TEST_F(Faults, MemoryBlockWithoutProperBytesOrSizeTransfersNothing)
{
    const std::string p = path("data.gz");
    write_file(p, gzip_member("block data", 6, 0));
    // Each case sets one field and leaves the other as nullopt. A bytes field holding nullptr is a
    // value that has been set, which differs from nullopt.
    struct Case {
        const char *what;
        std::optional<unsigned char *> bytes;
        std::optional<int32_t> size;
    } cases[] = {
        {"a negative size", std::nullopt, -4096},
        {"no bytes", nullptr, std::nullopt},
    };
    for (const Case &c : cases) {
        Object block = host.memory_block(4096);
        block.as<MemoryBlock>()->reportedBytes = c.bytes;
        block.as<MemoryBlock>()->reportedSize = c.size;
        Object r = host.create("ZStreamReader", kReaderFromFileWithBuffer, host.folder_item(p), block);
        EXPECT_EQ(r.call<int32_t>(kReadBlock), -2) << c.what;
        EXPECT_EQ(last_error(r), -2) << c.what;
        EXPECT_EQ(r.call<String>(kRead, 100).str(), "block data") << c.what;
        Object sink = host.make<ScriptedWriter>();
        Object w = host.create("ZStreamWriter", kWriterToChannelWithBuffer, sink, block);
        w.call(kWriteBlock, 10);
        EXPECT_EQ(last_error(w), 1) << c.what;
    }
}

// ---- Destruction without Close ----

TEST_F(Faults, ReaderDestroyedWithoutCloseInEveryState)
{
    const std::string data = sample_random(40000);
    const std::string member = gzip_member(data, 6, 0);
    enum State { Fresh, MidRead, AtEnd, AfterError, AfterClose, FailedOpen };
    for (State state : {Fresh, MidRead, AtEnd, AfterError, AfterClose, FailedOpen}) {
        Object reader = host.make<ScriptedReader>(member);
        // The first answer stays good, so the reader opens normally and the error appears during
        // reading.
        if (state == AfterError)
            reader.as<ScriptedReader>()->failAtCall = 2;
        if (state == FailedOpen)
            reader.as<ScriptedReader>()->hideRead = true;
        Object r = reader_over(reader);
        Object sink = host.make<ScriptedWriter>();
        // Nothing in the test keeps this writer, so after the statement the binding is what holds
        // it. Dropping r must therefore release the writer too, or the count of live objects below
        // comes out too high.
        r.call(kBind, host.create("ZStreamWriter", kWriterToChannel, sink));
        if (state == MidRead)
            r.call<String>(kRead, 100);
        if (state == AtEnd || state == AfterError)
            read_all(r);
        if (state == AfterClose)
            r.call("Close");
        EXPECT_EQ(last_error(r), state == FailedOpen ? 1 : state == AfterError ? kZErrno : 0) << "state " << state;
        // The stream goes before its channel, so any reference it fails to give back keeps the
        // ScriptedReader alive and shows in the count.
        r = Object();
        reader = Object();
        EXPECT_EQ(host.live_objects(), 1u) << "state " << state << ": only the test's sink is left\n" << host.report();
    }
}

TEST_F(Faults, WriterDestroyedWithoutCloseInEveryStateFinishesItsMember)
{
    enum State { Fresh, Buffered, AfterBlocks, AfterSeek, AfterBackwardSeek, AfterClose };
    for (State state : {Fresh, Buffered, AfterBlocks, AfterSeek, AfterBackwardSeek, AfterClose}) {
        Object sink = host.make<ScriptedWriter>();
        Object w = host.create("ZStreamWriter", kWriterToChannel, sink);
        std::string expected;
        if (state != Fresh) {
            expected = state == AfterBlocks ? sample_random(50000) : "some text";
            w.call(kWrite, host.string(expected));
        }
        if (state == AfterSeek) {
            // Seeking forward in a writer fills the gap with zero bytes: 9 bytes of text and 20000
            // zeros make 20009 in the decoded member.
            w.call(kSeek, 20000, true);
            expected += std::string(20000, '\0');
        }
        if (state == AfterBackwardSeek) {
            // Going back from position 9 to 0 is refused, and expected stays as it was: the
            // refusal must not harm the text already written.
            w.call(kSeek, 0, false);
            EXPECT_EQ(last_error(w), -1);
        }
        if (state == AfterClose)
            w.call("Close");
        // The sink is still held by the test, so what the destructor wrote can be decoded
        // afterwards. After a Close the member is already complete, and destruction must leave it
        // decodable.
        w = Object();
        std::string decoded;
        EXPECT_TRUE(gunzip_members(sink.as<ScriptedWriter>()->data, &decoded)) << "state " << state;
        EXPECT_EQ(decoded, expected) << "state " << state;
    }
}

TEST_F(Faults, ZStreamDestroyedWithoutCloseInEitherDirection)
{
    Object sink = host.make<ScriptedWriter>();
    Object reader = host.make<ScriptedReader>(gzip_member("abc", 6, 0));
    {
        // Both streams get the same two channels and the Boolean picks the direction. Both end at
        // the closing brace without Close; the one that reads must add nothing to the sink, or the
        // decoded text would not be exactly "written".
        Object writing = host.create("ZStream", kOverChannels, true, sink, reader);
        writing.call(kWrite, host.string("written"));
        Object reading = host.create("ZStream", kOverChannels, false, sink, reader);
        EXPECT_EQ(reading.call<String>(kRead, 1).str(), "a");
    }
    std::string decoded;
    EXPECT_TRUE(gunzip_members(sink.as<ScriptedWriter>()->data, &decoded));
    EXPECT_EQ(decoded, "written");
}

} // namespace
