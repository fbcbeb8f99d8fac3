// The reading path over a file, where a stream can go back, and block pumping to
// a bound writer. The input chooses the data (as the reading target does), which
// the target puts in a temporary file, the class and buffer of the stream over it,
// and a script of Read, ReadLine, HasNext with GetNext, ReadBlock, Seek either
// way, Position, EOF, Close and Buffer changes, and of Bind and ProcessBoundBlock
// with a ZStreamWriter sharing the reader's buffer or holding its own, with a
// writer without WriteBlock, or with nil.
//
// The model knows the position: a file rewinds, so every seek to a place within
// intact data succeeds and reading goes on there, and an absolute seek that
// succeeds tells the position again after one that failed; Position shows it
// modulo 2^32, and -1 from 2^31 on. Delivered bytes must be the expected data at
// the position; a bound ZStreamWriter must hold the bytes of each block it was
// handed, whichever buffer they came from, when it is closed. The stream keeps its
// index of access points; after each seek of a known target a new stream of the same class with IndexSpacing 0 seeks
// there too, and both must answer alike: the seek, the CRC, the header fields and a read after it.
#include <climits>
#include <string>

#include "scripted.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "read_shared.h"
#include "temp_file.h"
#include "zlib_data.h"

using namespace plughost;

namespace {

constexpr int kMaxSteps = 64;

// How Position shows a reader's true position: modulo 2^32, and -1 from 2^31 on.
int32_t shown_position(uint64_t position)
{
    const uint32_t low = static_cast<uint32_t>(position);
    return low > INT32_MAX ? -1 : static_cast<int32_t>(low);
}

// The first n bytes of a MemoryBlock.
std::string bytes_of(const Object &memoryBlock, int32_t n)
{
    const auto &bytes = memoryBlock.as<MemoryBlock>()->bytes;
    return std::string(bytes.begin(), bytes.begin() + n);
}

// What Bind was last given, and for a ZStreamWriter what its blocks must add up to.
struct BoundWriter {
    enum Kind { Nil, SharedBuffer, OwnBuffer, NoWriteBlock } kind = Nil;
    Object object;
    Object sink; // the BinaryStream of a ZStreamWriter
    bool framing = true;
    std::string expected;
};

class Script {
public:
    Script(FuzzInput &in, Source source) : in_(in), delivery_{std::move(source)}, file_("read_file") {}

    void run()
    {
        open();
        for (int i = 0; i < kMaxSteps && !in_.exhausted(); ++i)
            step();
        finish();
        check_writer();
    }

private:
    void open()
    {
        file_.write(delivery_.source.bytes);
        const bool missing = in_.below(16) == 0;
        Object item = host().folder_item(missing ? file_.path() + ".none" : file_.path());
        switch (in_.below(3)) {
        case 0: stream_ = host().create("ZStreamReader", "Constructor(src as FolderItem)", item); break;
        case 1:
            stream_ = host().create("ZStreamReader", "Constructor(src as FolderItem,buffer as MemoryBlock)", item,
                                    host().memory_block(pick_size(in_)));
            break;
        default:
            stream_ = host().create("ZStream", "Constructor(f as FolderItem,write as Boolean)", item, false);
            blocks_ = false;
            break;
        }
        open_ = opened(stream_);
        require(open_ != missing, missing ? "a stream opened a missing file" : "the open of a file failed");
        passThrough_ = !delivery_.source.bytes.empty() && static_cast<unsigned char>(delivery_.source.bytes[0]) != 0x1f;
    }

    int32_t last_error() const { return stream_.call<int32_t>("LastError() as Integer"); }

    size_t end() const { return delivery_.source.expected.size(); }

    void read(int32_t count)
    {
        const int32_t errorBefore = last_error();
        String s = stream_.call<String>("Read(count as Integer) as String", count);
        if (!open_ || count <= 0) {
            require(s.is_nil(), "Read answered a string where it has nothing to read into");
            require(last_error() == errorBefore, "Read without reading changed LastError");
            return;
        }
        require(!s.is_nil(), "Read answered nil");
        const int32_t n = static_cast<int32_t>(s.view().size());
        require(n <= count, "Read answered more than asked");
        delivery_.delivered(stream_, s);
    }

    // The buffer's bytes after a block of n went into it.
    void delivered_block(int32_t n)
    {
        const Object buffer = stream_.get<Object>("Buffer");
        require(n >= -1 && n <= static_cast<int32_t>(buffer.as<MemoryBlock>()->bytes.size()),
                "a block count outside its buffer");
        delivery_.delivered(stream_, buffer.as<MemoryBlock>()->bytes.data(), n);
    }

    void read_block()
    {
        const int32_t errorBefore = last_error();
        const int32_t n = stream_.call<int32_t>("ReadBlock() as Integer");
        if (!open_) {
            require(n == -2 && last_error() == errorBefore, "ReadBlock on a closed stream");
            return;
        }
        if (stream_.get<Object>("Buffer").as<MemoryBlock>()->bytes.empty()) {
            require(n == -2 && last_error() == -2, "ReadBlock into an empty buffer did not answer -2");
            return;
        }
        delivered_block(n);
    }

    void seek()
    {
        const bool failedBefore = open_ && stream_.get<int32_t>("Position") == -1; // a failed stream refuses
        const bool knownBefore = delivery_.tracking;
        const uint64_t before = delivery_.position;
        const SeekMade seek = make_seek(in_, stream_, open_, 1000, delivery_);
        if (!seek.moves || (seek.relative && !delivery_.tracking))
            return; // nothing moved, or from an unknown place
        if (seek.target < 0) {
            require(seek.error == -1, "a seek before the start succeeded");
            return;
        }
        // Input passed through from its start is positioned by the file, anywhere,
        // past 2^31 too; gzip data is read forward from where the stream is, or
        // from its start.
        if (delivery_.source.intact && !passThrough_)
            require((seek.error == 0) == (seek.target <= static_cast<int64_t>(end())),
                    seek.target <= static_cast<int64_t>(end()) ? "a seek within the data failed"
                                                               : "a seek past the data succeeded");
        if (delivery_.source.intact && passThrough_)
            require(seek.error == 0, "a seek of input passed through failed");
        delivery_.tracking = seek.error == 0;
        if (delivery_.tracking)
            delivery_.position = static_cast<uint64_t>(seek.target);
        // A seek to the position moves nothing, index or not; one that moves must
        // answer as from a fresh start.
        const bool moves = knownBefore && static_cast<uint64_t>(seek.target) != before;
        if (open_ && !failedBefore && moves && seek.target <= INT32_MAX)
            compare_with_rewind(seek);
    }

    // What a stream answers after a seek, and after a read that follows it.
    struct Answers {
        int32_t error, position, crc;
        bool eof, passThrough;
        std::string name, comment;
        int32_t time;
        std::string bytes;
        int32_t readError, positionAfter, crcAfter;
        bool operator==(const Answers &) const = default;
    };

    static Answers after_seek(const Object &stream, int32_t error)
    {
        return {error,
                stream.get<int32_t>("Position"),
                stream.get<int32_t>("CRC"),
                stream.call<bool>("EOF() as Boolean"),
                stream.get<bool>("PassThrough"),
                stream.get<String>("Name").str(),
                stream.get<String>("Comment").str(),
                stream.get<int32_t>("ModificationTime"),
                {},
                0,
                0,
                0};
    }

    static void after_read(const Object &stream, const String &read, Answers &a)
    {
        a.bytes = read.str();
        a.readError = stream.call<int32_t>("LastError() as Integer");
        a.positionAfter = stream.get<int32_t>("Position");
        a.crcAfter = stream.get<int32_t>("CRC");
    }

    // A new stream that keeps no index, where a seek rewinds and reads forward,
    // seeks to the same target: both answer alike.
    void compare_with_rewind(const SeekMade &seek)
    {
        Object item = host().folder_item(file_.path());
        Object plain = blocks_ ? host().create("ZStreamReader", "Constructor(src as FolderItem)", item)
                               : host().create("ZStream", "Constructor(f as FolderItem,write as Boolean)", item, false);
        plain.set("IndexSpacing", 0);
        plain.call("Seek(offset as Integer,relative as Boolean)", static_cast<int32_t>(seek.target), false);
        Answers without = after_seek(plain, plain.call<int32_t>("LastError() as Integer"));
        after_read(plain, plain.call<String>("Read(count as Integer) as String", 100), without);
        Answers with = after_seek(stream_, seek.error);
        const String read = stream_.call<String>("Read(count as Integer) as String", 100);
        delivery_.delivered(stream_, read);
        after_read(stream_, read, with);
        if (!(with == without))
            fuzz_fail("a seek to " + std::to_string(seek.target) + " with the index answers " + described(with) +
                      ", after a rewind and a skip " + described(without));
    }

    static std::string described(const Answers &a)
    {
        return "(error " + std::to_string(a.error) + ", at " + std::to_string(a.position) + ", crc " +
               std::to_string(a.crc) + ", eof " +
               std::to_string(a.eof) + ", passing " + std::to_string(a.passThrough) + ", name '" + a.name +
               "', comment '" + a.comment + "', time " + std::to_string(a.time) + "; read " +
               std::to_string(a.bytes.size()) + " bytes, error " + std::to_string(a.readError) + ", at " +
               std::to_string(a.positionAfter) + ", crc " + std::to_string(a.crcAfter) + ")";
    }

    void position()
    {
        const int32_t p = stream_.get<int32_t>("Position");
        if (!open_) {
            require(p == 0, "Position of a closed stream");
            return;
        }
        if (delivery_.tracking && (delivery_.source.intact || p != -1))
            require(p == shown_position(delivery_.position), "Position differs from the bytes delivered");
    }

    // The writer a Bind gets. The previous one is done with: closed and checked.
    void bind()
    {
        check_writer();
        BoundWriter w;
        w.kind = static_cast<BoundWriter::Kind>(in_.below(4));
        if (w.kind == BoundWriter::NoWriteBlock) {
            w.object = host().make<ScriptedWriter>(std::vector<std::string>{"IBlockWriter"});
        } else if (w.kind != BoundWriter::Nil) {
            w.sink = host().make<BinaryStream>();
            w.framing = in_.flag();
            w.object = host().create("ZStreamWriter", "Constructor(writer as BinaryStream,includeGZHeader as Boolean)",
                                     w.sink, w.framing);
            if (w.kind == BoundWriter::SharedBuffer) {
                w.object.set<Object>("Buffer", stream_.get<Object>("Buffer"));
            } else {
                Object own = host().memory_block(pick_size(in_));
                auto &bytes = own.as<MemoryBlock>()->bytes;
                for (size_t i = 0; i < bytes.size(); ++i)
                    bytes[i] = static_cast<unsigned char>(i * 31 + 7);
                w.object.set<Object>("Buffer", own);
            }
        }
        const Object previous = writer_.object;
        stream_.call("Bind(writer as IBlockWriter)", w.object);
        require(previous.is_nil() || host().references(previous.get()) == 2, "Bind kept the writer it replaced");
        require(w.object.is_nil() || host().references(w.object.get()) == 2, "Bind holds no reference on its writer");
        writer_ = std::move(w);
    }

    bool writer_takes_blocks() const
    {
        return writer_.kind == BoundWriter::SharedBuffer || writer_.kind == BoundWriter::OwnBuffer;
    }

    int32_t writer_taken() const { return writer_takes_blocks() ? writer_.object.get<int32_t>("UncompressedSize") : 0; }

    // The count of the block read crosses to the writer, which writes that much of
    // its own buffer: the block itself when the buffer is the reader's. How much
    // was read the writer tells when it shares the buffer, else the position.
    void process_bound_block()
    {
        const int32_t takenBefore = writer_taken();
        stream_.call("ProcessBoundBlock()");
        const int32_t taken = writer_taken() - takenBefore;
        const Object writerBuffer = writer_takes_blocks() ? writer_.object.get<Object>("Buffer") : Object();
        if (writer_takes_blocks()) {
            require(taken >= 0 && taken <= static_cast<int32_t>(writerBuffer.as<MemoryBlock>()->bytes.size()),
                    "the bound writer took a count outside its buffer");
            writer_.expected += bytes_of(writerBuffer, taken);
        }
        if (!open_) {
            require(taken == 0, "a closed reader handed on a block");
            return;
        }
        if (writerBuffer.get() == stream_.get<Object>("Buffer").get()) {
            delivered_block(taken);
            return;
        }
        const int32_t p = stream_.get<int32_t>("Position");
        if (!delivery_.tracking || p == -1) {
            delivery_.tracking = false;
            return;
        }
        const int32_t n = static_cast<int32_t>(static_cast<uint32_t>(p) - static_cast<uint32_t>(delivery_.position));
        delivered_block(n);
        if (writer_takes_blocks()) {
            const bool fits = n > 0 && n <= static_cast<int32_t>(writerBuffer.as<MemoryBlock>()->bytes.size());
            require(taken == (fits ? n : 0), "the bound writer took another count than was read");
        }
    }

    // A bound ZStreamWriter, closed, holds exactly the blocks it was handed.
    void check_writer()
    {
        if (!writer_takes_blocks())
            return;
        writer_.object.call("Close");
        require(writer_.object.call<int32_t>("LastError() as Integer") == 0, "the bound writer's Close failed");
        require(writer_.object.get<int32_t>("UncompressedSize") == static_cast<int32_t>(writer_.expected.size()),
                "the bound writer took another number of bytes than it was handed");
        require(static_cast<uint32_t>(writer_.object.get<int32_t>("CRC")) == crc_of(writer_.expected),
                "the bound writer's CRC differs from the blocks it was handed");
        const std::string &out = writer_.sink.as<BinaryStream>()->data;
        std::string decoded;
        require(writer_.framing ? gunzip_members(out, &decoded) : raw_inflate(out, &decoded),
                "the bound writer's sink does not hold one complete stream");
        require(decoded == writer_.expected, "the bound writer's sink holds other bytes than it was handed");
    }

    void step()
    {
        const uint32_t own = blocks_ ? 11 : 7;
        const uint32_t step = in_.below(steps_with_lines(own));
        if (step == own) {
            delivery_.read_line(in_, stream_, open_);
            return;
        }
        switch (step) {
        case 0:
        case 1: {
            static const int32_t kCounts[] = {0, -1, INT32_MIN, 65536};
            read(in_.below(8) == 0 ? kCounts[in_.below(4)] : pick_size(in_));
            break;
        }
        case 2: seek(); break;
        case 3: position(); break;
        case 7: read_block(); break;
        case 9: bind(); break;
        case 10: process_bound_block(); break;
        default: stream_step(in_, step, stream_, open_); break;
        }
    }

    // Intact data read to its end must have arrived whole, without an error.
    void finish()
    {
        if (!open_)
            return;
        const bool ended = delivery_.read_to_end(stream_, 2 * delivery_.source.bytes.size() + 1000);
        if (!delivery_.source.intact)
            return;
        require(ended, "reading never came to an end");
        require(last_error() == 0, "intact data ended with an error");
        require(stream_.call<bool>("EOF() as Boolean"), "EOF is false after all data");
        // Input passed through may have been positioned past its end.
        require(!delivery_.tracking || delivery_.position == end() || (passThrough_ && delivery_.position > end()),
                "intact data did not arrive whole");
    }

    FuzzInput &in_;
    Delivery delivery_;
    TempFile file_;
    Object stream_;
    BoundWriter writer_;
    bool blocks_ = true;
    bool open_ = false;
    bool passThrough_ = false;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return run_input("KpZStream", data, size, [](FuzzInput &in) { Script(in, make_source(in)).run(); });
}
