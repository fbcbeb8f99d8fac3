// The writing path. The input chooses the class and sink (a writer object, a
// BinaryStream with or without gzip framing, a file or the full device) and a script of Write, WriteBlock,
// forward and backward Seek, Buffer changes, Position and statistics reads, and
// Close or destruction without it, with the host failing to make some of the
// engine's block strings. The model is the data written, zero fill included:
// unless a call reported an error, the sink must decode to exactly that, and the
// statistics must agree with it.
#include <climits>
#include <optional>
#include <string>

#include "files.h"
#include "scripted.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "temp_file.h"
#include "zlib_data.h"

using namespace plughost;

namespace {

constexpr int kMaxSteps = 64;

int32_t pick_size(FuzzInput &in)
{
    static const int32_t kSizes[] = {0, 1, 7, 4096, 16383, 16384, 16385, 40000};
    return in.flag() ? kSizes[in.below(8)] : static_cast<int32_t>(in.below(20000));
}

class Script {
public:
    explicit Script(FuzzInput &in) : in_(in) {}

    void run()
    {
        open();
        for (int i = 0; i < kMaxSteps && !in_.exhausted(); ++i)
            step();
        if (in_.flag())
            close();
        stream_ = Object(); // destruction closes a stream still open
        check_sink();
    }

    // The host fails the failAt-th string the plug-in asks for while a script
    // call runs (0: never).
    bool fail_build()
    {
        if (!armed_ || failAt_ == 0 || ++builds_ != failAt_)
            return false;
        buildFailed_ = true;
        return true;
    }

private:
    void open()
    {
        failAt_ = in_.below(4) == 0 ? 1 + in_.below(6) : 0;
        armed_ = true;
        switch (in_.below(7)) {
        case 5: // a file of this process's own
            file_.emplace("write");
            if (in_.flag()) {
                stream_ = host().create("ZStream", "Constructor(f as FolderItem,write as Boolean)",
                                        host().folder_item(file_->path()), true);
                blocks_ = false;
            } else {
                stream_ = host().create("ZStreamWriter", "Constructor(dst as FolderItem)",
                                        host().folder_item(file_->path()));
            }
            break;
        case 6: // a device that takes nothing: every Close must report it
#ifndef _WIN32
            full_ = true;
            stream_ = host().create("ZStreamWriter", "Constructor(dst as FolderItem)", host().folder_item("/dev/full"));
            failed_ = true;
            break;
#else
            [[fallthrough]];
#endif
        case 0:
            sink_ = host().make<BinaryStream>();
            framing_ = in_.flag();
            stream_ = host().create("ZStreamWriter", "Constructor(writer as BinaryStream,includeGZHeader as Boolean)",
                                    sink_, framing_);
            break;
        case 1:
            sink_ = host().make<ScriptedWriter>();
            stream_ = host().create("ZStream",
                                    "Constructor(write as Boolean,writer as IStreamWriter,reader as IStreamReader)",
                                    true, sink_, kNilObject);
            blocks_ = false;
            break;
        case 2: {
            sink_ = host().make<ScriptedWriter>();
            Object buffer = host().memory_block(pick_size(in_));
            stream_ = host().create("ZStreamWriter", "Constructor(writer as IBinaryStreamWriter,buffer as MemoryBlock)",
                                    sink_, buffer);
            break;
        }
        default:
            sink_ = host().make<ScriptedWriter>();
            stream_ = host().create("ZStreamWriter", "Constructor(writer as IBinaryStreamWriter)", sink_);
            break;
        }
        armed_ = false;
        // No path: no stream (1). A header the sink did not take: a stream that has
        // failed (-1). Otherwise nothing is lost.
        if (const int32_t opened = last_error(); opened != 0) {
            require(buildFailed_ || full_, "the open failed");
            open_ = opened == -1;
            failed_ = true;
        }
    }

    std::string sink_data() const
    {
        if (file_)
            return read_file(file_->path());
        if (auto *b = sink_.as<BinaryStream>())
            return b->data;
        return sink_.as<ScriptedWriter>()->data;
    }

    int32_t last_error() const { return stream_.call<int32_t>("LastError() as Integer"); }

    // A call of the script, with the host's string faults armed while it runs.
    template <class F>
    void plugin_call(F call)
    {
        armed_ = true;
        call();
        armed_ = false;
    }

    void note_error(int32_t error)
    {
        if (error != 0)
            failed_ = true;
    }

    void write()
    {
        std::string data = in_.bytes(in_.below(64));
        for (int r = in_.below(4) == 0 ? 1000 : 0; r > 0 && data.size() < 60000; --r)
            data += data.substr(0, 64);
        if (in_.below(16) == 0)
            data.clear(); // passed as nil
        const int32_t before = last_error();
        String s = data.empty() ? String() : host().string(data);
        plugin_call([&] { stream_.call("Write(data as String)", s); });
        if (!open_ || data.empty()) {
            // nil and empty strings are passed over; so is everything after Close
            if (!open_)
                require(last_error() == before, "Write after Close changed LastError");
            return;
        }
        note_error(last_error());
        expected_ += data;
    }

    void write_block()
    {
        Object buffer = stream_.get<Object>("Buffer");
        auto &bytes = buffer.as<MemoryBlock>()->bytes;
        for (size_t i = 0, n = in_.below(8); i < n && !bytes.empty(); ++i)
            bytes[in_.u32() % bytes.size()] = static_cast<unsigned char>(in_.byte());
        const int32_t count = in_.flag() ? in_.integer_near(static_cast<int32_t>(bytes.size())) : pick_size(in_);
        const int32_t before = last_error();
        plugin_call([&] { stream_.call("WriteBlock(count as Integer)", count); });
        const int32_t error = last_error();
        if (!open_ || count <= 0) {
            require(error == before, "a WriteBlock that writes nothing changed LastError");
            return;
        }
        if (count > static_cast<int32_t>(bytes.size())) {
            require(error == 1, "a WriteBlock past its buffer was not refused");
            return;
        }
        note_error(error);
        expected_.append(reinterpret_cast<const char *>(bytes.data()), static_cast<size_t>(count));
    }

    void seek()
    {
        const bool relative = in_.flag();
        const int64_t position = static_cast<int64_t>(expected_.size());
        int32_t offset;
        switch (in_.below(3)) {
        case 0: offset = pick_size(in_); break;
        case 1: offset = -static_cast<int32_t>(in_.below(100)); break;
        default: offset = in_.integer_near(static_cast<int32_t>(position)); break;
        }
        const int64_t target = relative ? position + offset : offset;
        if (target > position + 100000)
            return; // zero fill that far only costs time
        plugin_call([&] { stream_.call("Seek(offset as Integer,relative as Boolean)", offset, relative); });
        const int32_t error = last_error();
        if (!open_ || (relative && offset == 0)) {
            require(error == 0, "a seek that moves nothing failed");
            return;
        }
        if (target < position) {
            require(error == -1, "a backward seek was not refused");
            return;
        }
        note_error(error);
        expected_.append(static_cast<size_t>(target - position), '\0');
    }

    void statistics()
    {
        const int32_t position = stream_.get<int32_t>("Position");
        if (!open_) {
            require(position == 0, "Position of a closed stream");
            return;
        }
        if (failed_)
            return;
        require(position == static_cast<int32_t>(expected_.size()), "Position differs from the bytes written");
        if (!blocks_)
            return;
        require(stream_.get<int32_t>("UncompressedSize") == static_cast<int32_t>(expected_.size()),
                "UncompressedSize differs from the bytes written");
        require(static_cast<uint32_t>(stream_.get<int32_t>("CRC")) == crc_of(expected_),
                "CRC differs from the CRC-32 of the bytes written");
    }

    void close()
    {
        const bool wasOpen = open_;
        const int32_t before = last_error();
        plugin_call([&] { stream_.call("Close"); });
        open_ = false;
        closeError_ = last_error();
        if (!wasOpen) {
            require(closeError_ == before, "a second Close changed LastError");
            return;
        }
        require(!full_ || closeError_ != 0, "Close on a full device reported success");
        closed_ = true;
        note_error(closeError_);
        if (failed_ || !blocks_)
            return;
        const size_t framingBytes = framing_ ? 18 : 0;
        require(stream_.get<int32_t>("UncompressedSize") == static_cast<int32_t>(expected_.size()),
                "the closed UncompressedSize differs from the bytes written");
        require(static_cast<uint32_t>(stream_.get<int32_t>("CRC")) == crc_of(expected_),
                "the closed CRC differs from the CRC-32 of the bytes written");
        require(stream_.get<int32_t>("CompressedSize") == static_cast<int32_t>(sink_data().size() - framingBytes),
                "the closed CompressedSize differs from the deflate data in the sink");
    }

    void step()
    {
        switch (in_.below(blocks_ ? 7 : 5)) {
        case 0: write(); break;
        case 1: seek(); break;
        case 2: statistics(); break;
        case 3: close(); break;
        case 4: last_error(); break;
        case 5: write_block(); break;
        case 6: // a new buffer, or nil for a default one
            if (in_.flag())
                stream_.set<Object>("Buffer", host().memory_block(pick_size(in_)));
            else
                stream_.set<Object>("Buffer", Object());
            break;
        }
    }

    // Unless a call reported an error, nothing may be lost: the sink decodes to
    // exactly the data written, and the closed statistics describe it.
    void check_sink()
    {
        if (failed_ || (buildFailed_ && !closed_))
            return; // a destructor has no one to report a loss to
        const std::string out = sink_data();
        std::string decoded;
        const bool decodes = framing_ ? gunzip_members(out, &decoded) : raw_inflate(out, &decoded);
        require(decodes, "the sink does not hold one complete stream");
        require(decoded == expected_, "the sink decodes to other data than was written");
        if (framing_)
            require(out.size() >= 18 && out.compare(0, 10, std::string("\x1f\x8b\x08\0\0\0\0\0\0\x0b", 10)) == 0,
                    "the gzip header differs");
    }

    FuzzInput &in_;
    std::optional<TempFile> file_; // the sink when it is a file
    bool full_ = false;            // the sink is the full device
    bool closed_ = false;          // by a Close of the script
    bool buildFailed_ = false;
    Object sink_;
    Object stream_;
    std::string expected_;
    bool framing_ = true;
    bool blocks_ = true;
    bool open_ = true;
    bool failed_ = false;
    int32_t closeError_ = 0;
    bool armed_ = false;
    uint32_t failAt_ = 0;
    uint32_t builds_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return run_input("KpZStream", data, size, [](FuzzInput &in) {
        Script script(in);
        host().faults.failBuildString = [&script](int32_t) { return script.fail_build(); };
        script.run();
    });
}
