// Every shared method in each state of a stream object, and the decided answers to
// requests the engine cannot serve.
#include <functional>

#include "zstream_support.h"

using namespace plughost;

namespace {

// The table's answers are worked out from these 11 bytes: after "hel" has been read, a read of 5
// gives bytes 3 to 7, "lo wo", and 8 bytes are still to come, so EOF is false. Other text here
// means other results in kTable.
const std::string kContent = "hello world";

// The states that in_state knows how to bring about. Failed and Closed both lack a stream but
// carry different errors, 1 and -3, which shows the methods that keep an error and the ones that
// clear it.
enum class State { Created, OpenForReading, OpenForWriting, Failed, Closed };

const char *name_of(State s)
{
    switch (s) {
    case State::Created: return "Created";
    case State::OpenForReading: return "Open for reading";
    case State::OpenForWriting: return "Open for writing";
    case State::Failed: return "Failed";
    case State::Closed: return "Closed";
    }
    // Reached only by a value outside the enumerators. With no default case, a compiler that
    // checks switches can point out a state added without a name.
    return "?";
}

// The result of a call, spelt out: "nil", "\"text\"", "true", "42" or "-".
using Call = std::function<std::string(const Object &)>;

// Keeps nil and the empty string apart, as the table needs: on a stream open for writing, Read 5
// answers "" with error -2, while Read 0 answers nil with no error.
std::string shown(const String &s) { return s.is_nil() ? "nil" : "\"" + s.str() + "\""; }

// The labels are the keys by which kTable picks a call, so they must be distinct and spelt alike
// in both places. The order counts too: AfterCloseNothingReopens runs the list from top to bottom
// on one object.
const struct {
    const char *label;
    Call call;
} kCalls[] = {
    {"Write",
     [](const Object &z) {
         // These lambdas stand outside the fixture, so they reach the host through the free
         // function host() and not through the fixture's member.
         z.call(kWrite, host().string("abc"));
         return std::string("-");
     }},
    {"Write empty",
     [](const Object &z) {
         // Kept apart from Write because the answers differ: on a stream open for reading, writing
         // "abc" sets LastError to 1, while writing nothing leaves it at 0.
         z.call(kWrite, host().string(""));
         return std::string("-");
     }},
    {"Read 5", [](const Object &z) { return shown(z.call<String>(kRead, 5)); }},
    {"Read 0", [](const Object &z) { return shown(z.call<String>(kRead, 0)); }},
    {"Close",
     [](const Object &z) {
         z.call("Close");
         return std::string("-");
     }},
    {"Seek 0 relative",
     [](const Object &z) {
         // Moves nowhere, yet it can change the error: the table has LastError go to 0 after it in
         // Failed and in Closed.
         z.call(kSeek, 0, true);
         return std::string("-");
     }},
    {"Seek to 2",
     [](const Object &z) {
         // Backwards for both open states, which stand at 3. Reading can serve it and stays at 0;
         // writing cannot and gives -1.
         z.call(kSeek, 2, false);
         return std::string("-");
     }},
    {"EOF", [](const Object &z) { return std::string(z.call<bool>(kEOF) ? "true" : "false"); }},
    {"Position", [](const Object &z) { return std::to_string(z.get<int32_t>("Position")); }},
    {"ErrorValue", [](const Object &z) { return std::to_string(z.get<int32_t>("ErrorValue")); }},
};

// One row for a state and a call. The result is compared as text, in the spelling that the lambdas
// in kCalls produce.
struct Expected {
    State state;
    const char *call;
    const char *result;
    int32_t lastError; // after the call
};

// Before each call: Open for reading has read "hel" (lastError 0); Open for
// writing has written "abc" (0); Failed is 1; Closed was closed after a CRC error
// and keeps -3; Created has no stream and lastError 0.
const Expected kTable[] = {
    {State::Created, "Write", "-", 0},
    {State::Created, "Write empty", "-", 0},
    {State::Created, "Read 5", "nil", 0},
    {State::Created, "Read 0", "nil", 0},
    {State::Created, "Close", "-", 0},
    {State::Created, "Seek 0 relative", "-", 0},
    {State::Created, "Seek to 2", "-", 0},
    {State::Created, "EOF", "true", 0},
    {State::Created, "Position", "0", 0},
    {State::Created, "ErrorValue", "0", 0},

    {State::OpenForReading, "Write", "-", 1},
    {State::OpenForReading, "Write empty", "-", 0},
    {State::OpenForReading, "Read 5", "\"lo wo\"", 0},
    {State::OpenForReading, "Read 0", "nil", 0},
    {State::OpenForReading, "Close", "-", 0},
    {State::OpenForReading, "Seek 0 relative", "-", 0},
    {State::OpenForReading, "Seek to 2", "-", 0},
    {State::OpenForReading, "EOF", "false", 0},
    {State::OpenForReading, "Position", "3", 0},
    {State::OpenForReading, "ErrorValue", "0", 0},

    {State::OpenForWriting, "Write", "-", 0},
    {State::OpenForWriting, "Write empty", "-", 0},
    {State::OpenForWriting, "Read 5", "\"\"", -2},
    {State::OpenForWriting, "Read 0", "nil", 0},
    {State::OpenForWriting, "Close", "-", 0},
    {State::OpenForWriting, "Seek 0 relative", "-", 0},
    {State::OpenForWriting, "Seek to 2", "-", -1},
    {State::OpenForWriting, "EOF", "false", 0},
    {State::OpenForWriting, "Position", "3", 0},
    {State::OpenForWriting, "ErrorValue", "0", 0},

    {State::Failed, "Write", "-", 1},
    {State::Failed, "Write empty", "-", 1},
    {State::Failed, "Read 5", "nil", 1},
    {State::Failed, "Read 0", "nil", 1},
    {State::Failed, "Close", "-", 1},
    {State::Failed, "Seek 0 relative", "-", 0},
    {State::Failed, "Seek to 2", "-", 0},
    {State::Failed, "EOF", "true", 1},
    {State::Failed, "Position", "0", 1},
    {State::Failed, "ErrorValue", "1", 1},

    {State::Closed, "Write", "-", -3},
    {State::Closed, "Write empty", "-", -3},
    {State::Closed, "Read 5", "nil", -3},
    {State::Closed, "Read 0", "nil", -3},
    {State::Closed, "Close", "-", -3},
    {State::Closed, "Seek 0 relative", "-", 0},
    {State::Closed, "Seek to 2", "-", 0},
    {State::Closed, "EOF", "true", -3},
    {State::Closed, "Position", "0", -3},
    {State::Closed, "ErrorValue", "-3", -3},
};

std::string corrupt_member(const std::string &data)
{
    std::string member = gzip_member(data);
    // A gzip member ends in 8 bytes, 4 of CRC-32 and 4 of length, so size() - 8 is the first CRC
    // byte. Flipping one bit always changes it, and the compressed data stays whole, so the
    // content can still be decoded before the check fails.
    member[member.size() - 8] ^= 1; // the trailer's CRC-32
    return member;
}

} // namespace

class ZStreamStates : public ZStreamTest {
protected:
    // Brings a new ZStream into the given state and hands it over. The checks inside are EXPECT,
    // because ASSERT returns without a value and cannot be used in a function that answers an
    // Object.
    Object in_state(State state)
    {
        switch (state) {
        // No constructor of the class is called here, unlike in the other cases, so the object has
        // never been given anything to open.
        case State::Created: return host.instantiate("ZStream");
        case State::OpenForReading: {
            write_file(gzipped_.str(), gzip_member(kContent));
            Object z = host.create("ZStream", kOverFile, host.folder_item(gzipped_.str()), false);
            // This read is part of the state: it leaves Position at 3, from which the table's rows
            // go on.
            EXPECT_EQ(z.call<String>(kRead, 3).str(), "hel");
            return z;
        }
        case State::OpenForWriting: {
            Object z = host.create("ZStream", kOverFile, host.folder_item(written_.str()), true);
            z.call(kWrite, host.string("abc"));
            return z;
        }
        // The fixture writes nothing to missing_, so opening it for reading fails and LastError
        // becomes 1.
        case State::Failed: return host.create("ZStream", kOverFile, host.folder_item(missing_.str()), false);
        case State::Closed: {
            write_file(corrupt_.str(), corrupt_member(kContent));
            Object z = host.create("ZStream", kOverFile, host.folder_item(corrupt_.str()), false);
            // Asking for 100 bytes when there are 11 takes the reader past the data to the
            // trailer. The content still arrives in full, the mismatch sets -3, and Close keeps
            // that error.
            EXPECT_EQ(z.call<String>(kRead, 100).str(), kContent);
            z.call("Close");
            return z;
        }
        }
        return Object();
    }

    // A path for each kind of file, so that no state finds what another one wrote. As members of
    // the fixture they outlast the stream objects local to a test.
    TempPath gzipped_{".gz"}, written_{".gz"}, missing_{".gz"}, corrupt_{".gz"};
};

TEST_F(ZStreamStates, EveryMethodInEveryState)
{
    for (const Expected &e : kTable) {
        SCOPED_TRACE(std::string(name_of(e.state)) + ": " + e.call);
        // Made anew for each row, because calls such as Close or Read would change the starting
        // point of the next one.
        Object z = in_state(e.state);
        for (const auto &c : kCalls)
            if (std::string_view(c.label) == e.call) {
                // The call comes first, since it may set the error that the next two lines read.
                // For Write on a stream open for reading that gives "-" and then 1, which
                // LastError and ErrorValue must both report.
                EXPECT_EQ(c.call(z), e.result);
                EXPECT_EQ(z.call<int32_t>(kLastError), e.lastError);
                EXPECT_EQ(z.get<int32_t>("ErrorValue"), e.lastError);
            }
    }
}

TEST_F(ZStreamStates, AfterCloseNothingReopens)
{
    Object z = in_state(State::OpenForReading);
    z.call("Close");
    EXPECT_EQ(z.call<int32_t>(kLastError), 0);
    // Runs the whole list, writes and seeks included, on the closed object. The results don't
    // matter here; the lines after the loop show that there is still no stream.
    for (const auto &c : kCalls)
        c.call(z);
    EXPECT_TRUE(z.call<String>(kRead, 5).is_nil());
    EXPECT_EQ(z.get<int32_t>("Position"), 0);
}

// Checks the block methods of the reader and the writer on objects that never had a stream, both
// untouched and after a failed open.
TEST_F(ZStreamStates, BlockMethodsWithoutAStream)
{
    for (State state : {State::Created, State::Failed}) {
        SCOPED_TRACE(name_of(state));
        Object r = state == State::Created
                       ? host.instantiate("ZStreamReader")
                       : host.create("ZStreamReader", kReaderFromFile, host.folder_item(missing_.str()));
        // The writer below is held to this value too, so a failed open must leave the same error
        // in both classes.
        const int32_t before = r.call<int32_t>(kLastError);
        // The -2 is only the answer of the call; LastError stays as it was.
        EXPECT_EQ(r.call<int32_t>(kReadBlock), -2);
        r.call("ProcessBoundBlock()");
        EXPECT_EQ(r.call<int32_t>(kLastError), before);
        // A missing file will not do here, because a writer would create it; the folder has to be
        // missing for the open to fail.
        Object w = state == State::Created
                       ? host.instantiate("ZStreamWriter")
                       : host.create("ZStreamWriter", kWriterToFile, host.folder_item("/nonexistent/x"));
        w.call(kWriteBlock, 10);
        EXPECT_EQ(w.call<int32_t>(kLastError), before);
        EXPECT_EQ(w.get<int32_t>("CRC"), 0);
        EXPECT_EQ(w.get<int32_t>("CompressedSize"), 0);
        EXPECT_EQ(w.get<int32_t>("UncompressedSize"), 0);
    }
}

using ZStreamFaults = ZStreamStates;

TEST_F(ZStreamFaults, ReadCountsThatCannotBeServedAnswerNil)
{
    Object z = in_state(State::OpenForReading);
    // With an error already in place, the loop can show that a refused count neither clears nor
    // replaces it.
    z.call(kWrite, host.string("refused")); // lastError 1, to see it kept
    // For a Read of 5 the host is asked for a string of 6, as the next test relies on; for
    // INT32_MAX that one more does not fit an int32_t.
    for (int32_t count : {0, -1, -100, INT32_MIN, INT32_MAX}) {
        SCOPED_TRACE(count);
        EXPECT_TRUE(z.call<String>(kRead, count).is_nil());
        EXPECT_EQ(z.call<int32_t>(kLastError), 1);
    }
    EXPECT_EQ(z.get<int32_t>("Position"), 3);
}

TEST_F(ZStreamFaults, ReadWithoutAHostStringAnswersNil)
{
    Object z = in_state(State::OpenForReading);
    // Read 5 asks for a string of length 6, so the fault hits that request and leaves strings of
    // other lengths alone.
    host.faults.failBuildString = [](int32_t length) { return length == 6; };
    EXPECT_TRUE(z.call<String>(kRead, 5).is_nil());
    host.faults.failBuildString = nullptr;
    // The refused read took nothing from the stream: Position is still 3, and the same five bytes
    // come once the host can make strings again.
    EXPECT_EQ(z.get<int32_t>("Position"), 3);
    EXPECT_EQ(z.call<String>(kRead, 5).str(), "lo wo");
}

TEST_F(ZStreamFaults, ReadAfterAFailureAnswersAnEmptyString)
{
    write_file(corrupt_.str(), corrupt_member(kContent));
    Object z = host.create("ZStream", kOverFile, host.folder_item(corrupt_.str()), false);
    EXPECT_EQ(z.call<String>(kRead, 100).str(), kContent);
    EXPECT_EQ(z.call<int32_t>(kLastError), -3);
    String again = z.call<String>(kRead, 100);
    // This tells a failed stream that is still open from a closed one: the table has Read answer
    // nil after Close, with the same error of -3.
    ASSERT_FALSE(again.is_nil());
    EXPECT_EQ(again.view(), "");
    EXPECT_EQ(z.call<int32_t>(kLastError), -3);
}

TEST_F(ZStreamFaults, DefaultBufferThatTheHostCannotMakeLeavesNoBuffer)
{
    host.faults.failNewMemoryBlock = [](int32_t) { return true; };
    Object sink = host.make<BinaryStream>();
    Object w = host.create("ZStreamWriter", kWriterToBinaryStream, sink, false);
    // Lifted as soon as the constructor is done, so that only blocks asked for during construction
    // are refused.
    host.faults.failNewMemoryBlock = nullptr;
    EXPECT_TRUE(w.get<Object>("Buffer").is_nil());
    w.call(kWriteBlock, 1);
    // Here there is a stream but no buffer, and that is an error; without a stream, WriteBlock
    // leaves LastError alone.
    EXPECT_EQ(w.call<int32_t>(kLastError), 1);
    EXPECT_EQ(w.get<int32_t>("UncompressedSize"), 0);
}

// A constructor called on an object already opened ends what the first one opened,
// as Close would, and gives back its channel objects before it opens again.
TEST_F(ZStreamStates, ASecondConstructorClosesTheFirstStream)
{
    struct Case {
        const char *name;
        bool closeFirst;  // the first stream was closed before the second constructor
        bool secondOpens; // the second constructor gets a writer, else a file it cannot make
    } cases[] = {
        {"open, then a new writer", false, true},
        {"open, then a failed open", false, false},
        {"closed, then a failed open", true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Object first = host.make<ScriptedWriter>();
        Object w = host.create("ZStreamWriter", kWriterToChannel, first);
        w.call(kWrite, host.string("first"));
        if (c.closeFirst)
            w.call("Close");
        Object second = host.make<ScriptedWriter>();
        if (c.secondOpens)
            w.call(kWriterToChannel, second);
        else
            w.call(kWriterToFile, host.folder_item(missing_.str() + "/cannot/be/made"));

        std::string back;
        // Unpacks only if the first member was finished with its trailer, so the stream must have
        // been ended properly, even where the second open then fails.
        EXPECT_TRUE(gunzip_members(first.as<ScriptedWriter>()->data, &back));
        EXPECT_EQ(back, "first");
        EXPECT_EQ(host.references(first.get()), 1) << "only the test holds the first writer";
        EXPECT_EQ(w.call<int32_t>(kLastError), c.secondOpens ? 0 : 1);
        // The figures start over with the second constructor and do not go on from the five bytes
        // of "first".
        for (const char *figure : {"CRC", "CompressedSize", "UncompressedSize"})
            EXPECT_EQ(w.get<int32_t>(figure), 0) << figure;
        if (c.secondOpens) {
            w.call(kWrite, host.string("second"));
            w.call("Close");
            EXPECT_TRUE(gunzip_members(second.as<ScriptedWriter>()->data, &back));
            EXPECT_EQ(back, "second");
        }
    }

    Object first = host.make<ScriptedReader>(gzip_member("first reader"));
    Object r = host.create("ZStreamReader", kReaderFromChannel, first);
    // Stops after 5 of 12 bytes, so " reader" is still undelivered when the second constructor
    // runs. None of it may turn up in the final read.
    EXPECT_EQ(r.call<String>(kRead, 5).str(), "first");
    Object second = host.make<ScriptedReader>(gzip_member("second reader"));
    r.call(kReaderFromChannel, second);
    EXPECT_EQ(host.references(first.get()), 1) << "only the test holds the first reader";
    EXPECT_EQ(read_all(r, 100), "second reader");
}
