// Calls made on a stream object from inside its own callbacks: a reader object's
// Read, a writer object's Write (a BinaryStream's too) and a bound writer's
// WriteBlock. Each such call does nothing but set LastError -2, the outer call
// answers as it would have without it, and the stream goes on as before.
#include <functional>
#include <set>
#include <vector>

#include "zstream_support.h"

using namespace plughost;

namespace {

// What a callback does from inside, once armed: one call on the stream object.
struct Inside {
    std::function<void()> call;
    bool armed = false;
    int32_t lastErrorAfter = 0; // the stream's LastError right after the inner call
    // Set by the run function after the constructor returns, and not owned: it points at a local
    // of that function.
    const Object *stream = nullptr;

    void fire()
    {
        if (!armed)
            return;
        // Disarmed before the call, so that an inner call that led back into the callback would
        // not start another one. The flag also tells the test that the callback ran.
        armed = false;
        call();
        // Read while still inside the callback, before the outer call can set LastError again.
        lastErrorAfter = stream->call<int32_t>(kLastError);
    }
};

class CallingReader : public ScriptedReader {
public:
    CallingReader(std::string data, Inside *inside) : ScriptedReader(std::move(data)), inside_(inside) {}
    HostString read(int32_t count) override
    {
        // Fires before any bytes are handed over, so an inner Read or Close meets the stream in
        // the middle of its own read.
        inside_->fire();
        return ScriptedReader::read(count);
    }

private:
    Inside *inside_;
};

class CallingWriter : public WriterChannel {
public:
    explicit CallingWriter(Inside *inside)
        : WriterChannel("CallingWriter", {kInterfaceStreamWriter, kInterfaceBinaryStreamWriter}, Method::WriteString),
          inside_(inside)
    {
    }
    void write(std::string_view bytes) override
    {
        inside_->fire();
        data.append(bytes);
    }
    std::string data;

private:
    Inside *inside_;
};

// A block writer of the program's own: "WriteBlock" under IBlockWriter.
class CallingBlockWriter : public ObjectBase {
public:
    explicit CallingBlockWriter(Inside *inside) : ObjectBase("CallingBlockWriter", {"IBlockWriter"}), inside_(inside) {}
    // Hands out a routine for WriteBlock alone; another name, or an interface the object does not
    // implement, gives null.
    PluginRoutine interface_routine(std::string_view interfaceName, std::string_view routineName) override
    {
        return implements(interfaceName) && routineName == "WriteBlock" ? reinterpret_cast<PluginRoutine>(write_block)
                                                                        : nullptr;
    }
    std::vector<int32_t> counts;

private:
    static void write_block(HostObject o, PluginInteger count)
    {
        // A null self leaves the call without effect. The count is stored before fire() so that it
        // is there whatever the inner call does.
        if (auto *self = routine_self<CallingBlockWriter>(o)) {
            self->counts.push_back(count);
            self->inside_->fire();
        }
    }
    Inside *inside_;
};

// A call made from inside, and the classes that register it.
struct InnerCall {
    const char *label;
    std::set<std::string> classes;
    std::function<void(const Object &)> call;
};

const std::set<std::string> kAll = {"ZStream", "ZStreamReader", "ZStreamWriter"};

// A call that was carried out after all could show in the comparison: Write would put "inner" into
// the output, Read would take 10 bytes away, Seek would move 1000 bytes on.
const InnerCall kInnerCalls[] = {
    {"Close", kAll, [](const Object &s) { s.call("Close"); }},
    {"Read", {"ZStream", "ZStreamReader"}, [](const Object &s) { s.call<String>(kRead, 10); }},
    {"ReadBlock", {"ZStreamReader"}, [](const Object &s) { s.call<int32_t>(kReadBlock); }},
    {"Write", {"ZStream", "ZStreamWriter"}, [](const Object &s) { s.call(kWrite, host().string("inner")); }},
    {"WriteBlock", {"ZStreamWriter"}, [](const Object &s) { s.call(kWriteBlock, 1); }},
    {"Flush", {"ZStream", "ZStreamWriter"}, [](const Object &s) { s.call("Flush"); }},
    {"Seek", kAll, [](const Object &s) { s.call(kSeek, 1000, true); }},
    {"Bind", {"ZStreamReader"}, [](const Object &s) { s.call(kBind, kNilObject); }},
    {"ProcessBoundBlock", {"ZStreamReader"}, [](const Object &s) { s.call("ProcessBoundBlock()"); }},
    {"Level", {"ZStream", "ZStreamWriter"}, [](const Object &s) { s.set("Level", 1); }},
    {"Buffer", {"ZStreamReader", "ZStreamWriter"}, [](const Object &s) { s.set("Buffer", kNilObject); }},
    {"IndexSpacing", {"ZStream", "ZStreamReader"}, [](const Object &s) { s.set("IndexSpacing", 65536); }},
    {"BuildIndex", {"ZStream", "ZStreamReader"}, [](const Object &s) { s.call("BuildIndex()"); }},
    {"SaveIndex",
     {"ZStream", "ZStreamReader"},
     [](const Object &s) {
         // The check below runs inside the callback, on a temporary path of this call's own, so a
         // file found there would come from SaveIndex.
         const TempPath index(".idx");
         s.call("SaveIndex(f as FolderItem)", host().folder_item(index.str()));
         EXPECT_FALSE(file_exists(index.str())) << "the index was saved from inside";
     }},
    {"LoadIndex",
     {"ZStream", "ZStreamReader"},
     [](const Object &s) {
         // No index is written to this path. LastError has to be -2, the answer to a call from
         // inside, whatever loading a missing file would report.
         s.call("LoadIndex(f as FolderItem)", host().folder_item(unique_temp_path("kp-no-index")));
     }},
};

// What the outer calls answered, in order, and what the sink or the reading got.
struct Outcome {
    std::vector<int32_t> answers;
    std::string data;
};

const std::string kData = sample_random(50000) + sample_text(50000);

// A stream object over a callback, run through a fixed sequence of outer calls,
// the callback's inner call armed once the constructor is done.
struct Callback {
    const char *label;
    const char *className;
    Outcome (*run)(Inside &inside);
};

// For blocks, the count and then LastError are recorded in each round; for Read, LastError alone.
// Two runs are compared position by position, so an extra or missing round shows as well.
Outcome read_through(const Object &r, bool blocks, Outcome o)
{
    for (int round = 0; round < kMaxRounds && !r.call<bool>(kEOF); ++round) {
        if (blocks) {
            const int32_t n = r.call<int32_t>(kReadBlock);
            o.data += buffer_bytes(r, n);
            o.answers.push_back(n);
        } else {
            o.data += r.call<String>(kRead, 4096).view();
        }
        o.answers.push_back(r.call<int32_t>(kLastError));
    }
    r.call("Close");
    o.answers.push_back(r.call<int32_t>(kLastError));
    return o;
}

Outcome reader_read(Inside &inside, bool blocks)
{
    Object channel = host().make<CallingReader>(gzip_member(kData), &inside);
    // Small answers make sure that Reads are left after the constructor's own: the 50000 random
    // bytes hardly compress, so the input takes at least 17 answers of 3000 bytes. With all of it
    // read before arming, the callback would not fire.
    channel.as<CallingReader>()->blockSizes = {3000};
    Object r = blocks ? host().create("ZStreamReader", kReaderFromChannel, channel)
                      : host().create("ZStream", kOverChannels, false, kNilObject, channel);
    // Armed after the constructor, which reads through the callback too: until it returns there is
    // no stream object for the inner call.
    inside.stream = &r;
    inside.armed = true;
    return read_through(r, blocks, Outcome{});
}

Outcome write_through(const Object &w, Outcome o)
{
    // Write, Flush and Close can each reach the channel; the inner call fires in the first of them
    // that does. The later calls check that the stream goes on.
    w.call(kWrite, host().string(kData));
    o.answers.push_back(w.call<int32_t>(kLastError));
    w.call("Flush");
    o.answers.push_back(w.call<int32_t>(kLastError));
    w.call(kWrite, host().string("the end"));
    o.answers.push_back(w.call<int32_t>(kLastError));
    w.call("Close");
    o.answers.push_back(w.call<int32_t>(kLastError));
    return o;
}

// A writer over `channel`: a ZStream's channel constructor, or the ZStreamWriter one
// named (a BinaryStream with the gzip framing).
Object open_writer(const char *className, const char *constructor, const Object &channel)
{
    // Tested before constructor, which is null for a ZStream: making a std::string from a null
    // pointer is undefined.
    if (std::string(className) == "ZStream")
        return host().create(className, kOverChannels, true, channel, kNilObject);
    if (std::string(constructor) == kWriterToBinaryStream)
        return host().create(className, constructor, channel, true);
    return host().create(className, constructor, channel);
}

Outcome writer_write(Inside &inside, const char *className, const char *constructor)
{
    Object channel = host().make<CallingWriter>(&inside);
    Object w = open_writer(className, constructor, channel);
    inside.stream = &w;
    inside.armed = true;
    Outcome o = write_through(w, Outcome{});
    o.data = channel.as<CallingWriter>()->data;
    return o;
}

const Callback kCallbacks[] = {
    {"a reader object's Read, by ReadBlock", "ZStreamReader", [](Inside &i) { return reader_read(i, true); }},
    {"a reader object's Read, by Read", "ZStream", [](Inside &i) { return reader_read(i, false); }},
    {"a writer object's Write", "ZStreamWriter",
     [](Inside &i) { return writer_write(i, "ZStreamWriter", kWriterToChannel); }},
    {"a BinaryStream's Write", "ZStreamWriter",
     [](Inside &i) { return writer_write(i, "ZStreamWriter", kWriterToBinaryStream); }},
    {"a ZStream's writer object", "ZStream", [](Inside &i) { return writer_write(i, "ZStream", nullptr); }},
    {"a bound writer's WriteBlock", "ZStreamReader",
     [](Inside &i) {
         StreamInput input(host(), Over::File, gzip_member(kData));
         Object r = input.zstream_reader(host());
         Object bound = host().make<CallingBlockWriter>(&i);
         r.call(kBind, bound);
         i.stream = &r;
         i.armed = true;
         Outcome o;
         for (int round = 0; round < kMaxRounds && !r.call<bool>(kEOF); ++round) {
             r.call("ProcessBoundBlock()");
             // The reader's buffer still holds the block, and the last count tells how many bytes
             // of it belong to this round. back() relies on WriteBlock having been called by then.
             o.data += buffer_bytes(r, bound.as<CallingBlockWriter>()->counts.back());
             o.answers.push_back(r.call<int32_t>(kLastError));
         }
         r.call(kBind, kNilObject); // the binding would hold the writer past the test
         r.call("Close");
         o.answers.push_back(r.call<int32_t>(kLastError));
         return o;
     }},
};

using CallsFromInside = ZStreamTest;

} // namespace

TEST_F(CallsFromInside, DoNothingButSetMinusTwoAndTheOuterCallAnswersAsBefore)
{
    for (const Callback &callback : kCallbacks) {
        // The reference run takes the same path, callback and LastError query included, with an
        // inner call that does nothing.
        Inside quiet;
        quiet.call = [] {};
        const Outcome reference = callback.run(quiet);
        std::string decoded;
        // The reading callbacks yield plain data, which does not decode as gzip; the writing ones
        // yield compressed output.
        if (!gunzip_members(reference.data, &decoded))
            decoded = reference.data; // read, not written
        // Just the beginning is compared, because the writing runs add "the end" after kData.
        ASSERT_TRUE(decoded.substr(0, kData.size()) == kData) << callback.label;
        for (const InnerCall &inner : kInnerCalls) {
            if (inner.classes.count(callback.className) == 0)
                continue;
            SCOPED_TRACE(std::string(inner.label) + " from inside " + callback.label);
            Inside inside;
            // Captures by reference because run() sets inside.stream later; inside must stay in
            // place until the run is over.
            inside.call = [&inside, &inner] { inner.call(*inside.stream); };
            const Outcome got = callback.run(inside);
            // fire() clears the flag, so armed still true means that the outer calls did not reach
            // the callback and the other checks prove nothing.
            EXPECT_FALSE(inside.armed) << "the callback never ran";
            EXPECT_EQ(inside.lastErrorAfter, -2);
            EXPECT_EQ(got.answers, reference.answers);
            EXPECT_TRUE(got.data == reference.data) << "the stream did not go on as before";
        }
    }
}
