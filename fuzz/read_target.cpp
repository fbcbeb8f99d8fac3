// The reading path over arbitrary bytes. The input chooses the compressed data
// (gzip members made here, damaged or not, or raw bytes), a reader object's block
// sizes, failures and oversized answers, and a script of Read, ReadBlock, Seek,
// Position, EOF, Buffer and Close calls on a ZStreamReader or ZStream over it.
//
// What is delivered must be a stretch of the expected data at the model's
// position for as long as the stream has not been sent back (a backward seek over
// a reader object resets the stream while the reader stays where it was). Intact
// data read without a scripted fault must arrive whole and end with no error; a
// scripted channel failure must not end silently short.
#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "scripted.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "read_shared.h"

using namespace plughost;

namespace {

constexpr int kMaxSteps = 64;
constexpr int32_t kHugeString = 1 << 24; // the host refuses strings this long

class Script {
public:
    Script(FuzzInput &in, Source source) : in_(in), delivery_{std::move(source)} {}

    void run()
    {
        open();
        for (int i = 0; i < kMaxSteps && !in_.exhausted(); ++i)
            step();
        finish();
    }

private:
    void open()
    {
        reader_ = host().make<ScriptedReader>(delivery_.source.bytes);
        ScriptedReader &r = *reader_.as<ScriptedReader>();
        for (uint32_t n = in_.below(4); n > 0; --n)
            r.blockSizes.push_back(in_.flag() ? static_cast<int32_t>(in_.below(4)) : pick_size(in_));
        // An empty answer is the end of the input, wherever it comes.
        endsEarly_ = std::find(r.blockSizes.begin(), r.blockSizes.end(), 0) != r.blockSizes.end();
        if (in_.below(4) == 0) {
            r.failAtCall = 1 + static_cast<int>(in_.below(8));
            r.failForever = in_.flag();
            static const int32_t kCodes[] = {5, -1, 65536, 0x10001};
            r.failCode = kCodes[in_.below(4)];
        }
        if (in_.below(8) == 0) {
            r.oversizeAtCall = 1 + static_cast<int>(in_.below(8));
            r.oversizeBy = 1 + static_cast<int32_t>(in_.below(3));
        }
        r.nilAtEnd = in_.flag();
        r.hideRead = in_.below(32) == 0;
        r.hideLastError = in_.below(32) == 0;

        blocks_ = in_.below(4) != 0;
        if (blocks_ && in_.flag()) {
            Object buffer = host().memory_block(pick_size(in_));
            stream_ = host().create("ZStreamReader", "Constructor(reader as IBinaryStreamReader,buffer as MemoryBlock)",
                                    reader_, buffer);
        } else if (blocks_) {
            stream_ = host().create("ZStreamReader", "Constructor(reader as IBinaryStreamReader)", reader_);
        } else {
            stream_ = host().create("ZStream",
                                    "Constructor(write as Boolean,writer as IStreamWriter,reader as IStreamReader)",
                                    false, kNilObject, reader_);
        }
        open_ = opened(stream_);
        require(open_ || r.hideRead || r.hideLastError, "the open failed over a complete reader");
        // Input not gzip is positioned by its reader, which cannot seek.
        passThrough_ = delivery_.source.bytes.size() >= 1 &&
                       static_cast<unsigned char>(delivery_.source.bytes[0]) != 0x1f;
    }

    int32_t last_error() const { return stream_.call<int32_t>("LastError() as Integer"); }

    bool fault_triggered() const
    {
        const ScriptedReader &r = *reader_.as<ScriptedReader>();
        int calls = static_cast<int>(r.readCounts.size());
        return (r.failAtCall != 0 && calls >= r.failAtCall) || (r.oversizeAtCall != 0 && calls >= r.oversizeAtCall);
    }

    void read(int32_t count)
    {
        const int32_t errorBefore = last_error();
        failNextBuild_ = in_.below(16) == 0;
        String s = stream_.call<String>("Read(count as Integer) as String", count);
        const bool buildFailed = failNextBuild_ && builds_failed_;
        failNextBuild_ = false;
        builds_failed_ = false;
        if (!open_ || count <= 0 || count == INT32_MAX || count >= kHugeString || buildFailed) {
            require(s.is_nil(), "Read answered a string where it has nothing to read into");
            require(last_error() == errorBefore, "Read without reading changed LastError");
            return;
        }
        require(!s.is_nil(), "Read answered nil");
        int32_t n = static_cast<int32_t>(s.view().size());
        require(n <= count, "Read answered more than asked");
        delivery_.delivered(stream_, s);
    }

    void read_block()
    {
        const int32_t errorBefore = last_error();
        int32_t n = stream_.call<int32_t>("ReadBlock() as Integer");
        if (!open_) {
            require(n == -2 && last_error() == errorBefore, "ReadBlock on a closed stream");
            return;
        }
        Object buffer = stream_.get<Object>("Buffer");
        const auto &bytes = buffer.as<MemoryBlock>()->bytes;
        if (bytes.empty()) {
            require(n == -2 && last_error() == -2, "ReadBlock into an empty buffer did not answer -2");
            return;
        }
        require(n >= -1 && n <= static_cast<int32_t>(bytes.size()), "ReadBlock answered a count outside its buffer");
        delivery_.delivered(stream_, bytes.data(), n);
    }

    void seek()
    {
        const SeekMade seek = make_seek(in_, stream_, open_, 100, delivery_);
        if (!seek.moves || !delivery_.tracking)
            return;
        // The reader cannot seek: a seek it would need is refused, and nothing is lost.
        const int64_t here = static_cast<int64_t>(delivery_.position);
        if (seek.target < here || (passThrough_ && seek.target != here)) {
            require(seek.error == -1, "a seek the reader cannot make succeeded");
            return;
        }
        if (passThrough_) {
            require(seek.error == 0 || fault_triggered(), "a seek to the position failed");
            return;
        }
        if (delivery_.source.intact && !fault_triggered() && !endsEarly_ &&
            seek.target <= static_cast<int64_t>(delivery_.source.expected.size()))
            require(seek.error == 0, "a forward seek within the data failed");
        if (seek.error == 0)
            delivery_.position = static_cast<uint64_t>(seek.target);
        else
            delivery_.tracking = false; // wherever the skipping got to
    }

    void position()
    {
        int32_t p = stream_.get<int32_t>("Position");
        if (!open_) {
            require(p == 0, "Position of a closed stream");
            return;
        }
        if (delivery_.tracking && p != -1)
            require(p == static_cast<int32_t>(delivery_.position), "Position differs from the bytes delivered");
    }

    void step()
    {
        const uint32_t step = in_.below(blocks_ ? 9 : 7);
        switch (step) {
        case 0:
        case 1: {
            static const int32_t kCounts[] = {0, -1, INT32_MIN, INT32_MAX, INT32_MAX - 1, 65536, 70000};
            read(in_.below(4) == 0 ? kCounts[in_.below(7)] : pick_size(in_));
            break;
        }
        case 2: seek(); break;
        case 3: position(); break;
        case 7: read_block(); break;
        default: stream_step(in_, step, stream_, open_); break;
        }
    }

    void finish()
    {
        if (open_) {
            // Bytes passed through come one reader answer per Read, so damaged data
            // that lost its magic may take a call per byte: only intact data is
            // read to its end.
            const size_t reads = delivery_.source.intact ? 2 * delivery_.source.bytes.size() + 1000 : 1000;
            const bool ended = delivery_.read_to_end(stream_, reads);
            require(ended || !delivery_.source.intact, "reading never came to an end");
        }
        const int32_t error = last_error();
        if (!delivery_.tracking || !delivery_.source.intact)
            return;
        const bool whole = delivery_.position == delivery_.source.expected.size();
        if (open_ && !fault_triggered() && !endsEarly_) {
            require(whole, "intact data did not arrive whole");
            require(error == 0, "intact data ended with an error");
            require(stream_.call<bool>("EOF() as Boolean"), "EOF is false after all data");
        }
        // The first fault to strike ends the input; a failure whose code has no low
        // 16 bits set counts as a plain end.
        const ScriptedReader &r = *reader_.as<ScriptedReader>();
        const bool failFirst = r.failAtCall != 0 && (r.oversizeAtCall == 0 || r.failAtCall <= r.oversizeAtCall);
        const bool loudFault = failFirst ? (r.failCode & 0xffff) != 0 : r.oversizeAtCall != 0;
        if (open_ && fault_triggered() && loudFault)
            require(whole || error != 0, "a failed reader ended the data short without an error");
    }

public:
    bool failNextBuild_ = false;
    bool builds_failed_ = false;

private:
    FuzzInput &in_;
    Delivery delivery_;
    Object reader_;
    Object stream_;
    bool blocks_ = false;
    bool open_ = false;
    bool passThrough_ = false;
    bool endsEarly_ = false;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return run_input("KpZStream", data, size, [](FuzzInput &in) {
        Script script(in, make_source(in));
        // The host refuses huge strings, and the one string a Read asks for when the
        // script says so; the reader's own strings are never refused.
        host().faults.failBuildString = [&script](int32_t length) {
            if (length >= kHugeString)
                return true;
            if (script.failNextBuild_ && !script.builds_failed_) {
                script.builds_failed_ = true;
                return true;
            }
            return false;
        };
        script.run();
    });
}
