// A writer whose sink failed stays failed; the header reaches a file at the open;
// setting the level in effect changes nothing.
#include <memory>
#include <optional>

#include "zstream_support.h"

using namespace plughost;

namespace {

const Sink kSinks[] = {Sink::File,
                       Sink::ZStreamOverFile,
                       Sink::WriterObject,
                       Sink::FramedBinaryStream,
                       Sink::BareBinaryStream,
                       Sink::ZStreamOverWriter};

bool over_file(Sink sink) { return sink == Sink::File || sink == Sink::ZStreamOverFile; }
bool has_blocks(Sink sink) { return sink != Sink::ZStreamOverFile && sink != Sink::ZStreamOverWriter; }

const char *sink_label(Sink sink)
{
    switch (sink) {
    case Sink::File: return "ZStreamWriter over a file";
    case Sink::ZStreamOverFile: return "ZStream over a file";
    case Sink::WriterObject: return "ZStreamWriter over a writer object";
    case Sink::FramedBinaryStream: return "ZStreamWriter over a BinaryStream";
    case Sink::BareBinaryStream: return "ZStreamWriter over a BinaryStream, bare deflate";
    case Sink::ZStreamOverWriter: return "ZStream over a writer object";
    }
    return "";
}

using FailedSink = ZStreamTest;

} // namespace

// The sink fails at a Flush (a full disk after the header; a host that cannot make
// the string of a block). From then on nothing is taken, nothing moves and nothing
// more reaches the sink, even once it could take data again.
TEST_F(FailedSink, StaysFailedAndWritesNothingMore)
{
    for (Sink sink : kSinks) {
        SCOPED_TRACE(sink_label(sink));
#if defined(_WIN32)
        if (over_file(sink))
            continue; // no file size limit to make a disk full with
#endif
        std::optional<WritingObject> writing;
        {
#if !defined(_WIN32)
            std::unique_ptr<FileSizeLimit> full;
            if (over_file(sink))
                full = std::make_unique<FileSizeLimit>(10); // the header fits, nothing more
#endif
            writing.emplace(host, sink);
            const Object &w = writing->object();
            ASSERT_EQ(w.call<int32_t>(kLastError), 0);
            w.call(kWrite, host.string("a line for the log\n"));
            EXPECT_EQ(w.call<int32_t>(kLastError), 0);
            if (!over_file(sink))
                host.faults.failBuildString = [](int32_t) { return true; };
            w.call("Flush");
            host.faults.failBuildString = nullptr;
            EXPECT_EQ(w.call<int32_t>(kLastError), -1);
        }
        const Object &w = writing->object();
        const std::string held = writing->held();
        EXPECT_EQ(w.get<int32_t>("Position"), -1);
        w.call(kWrite, host.string(std::string(100, 'x')));
        EXPECT_EQ(w.call<int32_t>(kLastError), 1);
        EXPECT_EQ(w.get<int32_t>("Position"), -1);
        w.call(kSeek, 500, false);
        EXPECT_EQ(w.call<int32_t>(kLastError), -1);
        if (has_blocks(sink)) {
            w.call(kWriteBlock, 100);
            EXPECT_EQ(w.call<int32_t>(kLastError), 1);
        }
        w.call("Flush");
        EXPECT_EQ(w.call<int32_t>(kLastError), -1);
        for (int32_t level : {6, -1, 1}) { // the level in effect, its other name, another
            w.set("Level", level);
            EXPECT_EQ(w.call<int32_t>(kLastError), -1) << level;
        }
        w.set("Level", 10);
        EXPECT_EQ(w.call<int32_t>(kLastError), -2) << "a level out of range is still refused as such";
        w.call("Close");
        EXPECT_EQ(w.call<int32_t>(kLastError), -1);
        EXPECT_TRUE(writing->held() == held) << "Close added to the sink";
    }
}

// A file writer's header is in the file once the constructor returns, so a reader
// of a log just started sees a member that has begun, not an empty file; a file
// that takes nothing fails the open.
TEST_F(FailedSink, TheHeaderReachesTheFileAtTheOpen)
{
    for (Sink sink : {Sink::File, Sink::ZStreamOverFile}) {
        SCOPED_TRACE(sink_label(sink));
        WritingObject writing(host, sink);
        writing.object().call(kWrite, host.string("the first line\n"));
        EXPECT_EQ(writing.held().size(), 10u);
        EXPECT_TRUE(writing.held().compare(0, 2, "\x1f\x8b") == 0);
        writing.object().call("Close");
    }
#if defined(__linux__)
    for (bool zstream : {false, true}) {
        Object device = host.folder_item("/dev/full");
        Object w = zstream ? host.create("ZStream", kOverFile, device, true)
                           : host.create("ZStreamWriter", kWriterToFile, device);
        EXPECT_EQ(w.call<int32_t>(kLastError), -1);
        EXPECT_EQ(w.get<int32_t>("Position"), -1);
        w.call(kWrite, host.string("x"));
        EXPECT_EQ(w.call<int32_t>(kLastError), 1);
        w.call("Close");
        EXPECT_EQ(w.call<int32_t>(kLastError), -1);
    }
#endif
}

// Setting the level in effect before each write ends no deflate block: the
// output is the same as without the settings.
TEST_F(FailedSink, TheLevelInEffectIsANoOp)
{
    for (Sink sink : {Sink::File, Sink::WriterObject, Sink::BareBinaryStream}) {
        SCOPED_TRACE(sink_label(sink));
        WritingObject plain(host, sink), set(host, sink);
        set.object().set("Level", 3);
        plain.object().set("Level", 3);
        for (int line = 0; line < 500; ++line) {
            const String text = host.string("log line " + std::to_string(line) + " of the sample\n");
            set.object().set("Level", 3);
            EXPECT_EQ(set.object().call<int32_t>(kLastError), 0);
            set.object().call(kWrite, text);
            plain.object().call(kWrite, text);
        }
        WritingObject byDefault(host, sink);
        for (int32_t level : {-1, 6, -1}) {
            byDefault.object().set("Level", level);
            EXPECT_EQ(byDefault.object().call<int32_t>(kLastError), 0);
        }
        byDefault.object().call(kWrite, host.string("data"));
        EXPECT_EQ(byDefault.object().get<int32_t>("CompressedSize"), 0) << "no block was ended";
        for (const WritingObject *w : {&plain, &set, &byDefault})
            w->object().call("Close");
        EXPECT_TRUE(set.held() == plain.held());
    }
}
