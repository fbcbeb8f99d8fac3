/*
 * Builds input bytes together with the plain data they should decode to, then holds a stream's
 * answers against that data. The position in Delivery ties the parts together: each delivered
 * block is compared there and moves it on, and a seek computes its target from it. A seek does not
 * update the position, so the caller must set it, or stop tracking, once it has judged the result.
 * When the data is not intact, the content checks are dropped and only the rules on failure and
 * end of stream still hold.
 */
#include "read_shared.h"

#include "fuzz_check.h"
#include "zlib_data.h"

int32_t pick_size(FuzzInput &in)
{
    // Half the picks come from this table, the rest from 0 to 19999, so a count or buffer size of
    // zero can occur and callers must expect it.
    static const int32_t kSizes[] = {1, 2, 3, 7, 100, 4095, 4096, 16383, 16384, 16385, 40000};
    return in.flag() ? kSizes[in.below(11)] : static_cast<int32_t>(in.below(20000));
}

Source make_source(FuzzInput &in)
{
    Source s;
    switch (in.below(4)) {
    case 0: { // raw bytes: passed through unless they start like gzip
        s.bytes = in.bytes(in.below(300));
        s.expected = s.bytes;
        // Bytes that begin with 0x1f may be taken for gzip, so what they decode to is unknown and
        // expected cannot be relied on.
        s.intact = s.bytes.empty() || static_cast<unsigned char>(s.bytes[0]) != 0x1f;
        return s;
    }
    default: { // one to three members, maybe with bytes after them
        int members = 1 + static_cast<int>(in.below(3));
        for (int m = 0; m < members; ++m) {
            std::string piece = in.bytes(in.below(40));
            static const int kRepeats[] = {1, 1, 3, 500, 3000};
            std::string data;
            for (int r = kRepeats[in.below(5)]; r > 0; --r)
                data += piece;
            int level = static_cast<int>(in.below(10));
            // The mask keeps the four optional header bits and drops the rest: a byte of 0xff
            // gives 0x1e, all four fields.
            s.bytes += gzip_member(data, level, in.byte() & 0x1e);
            s.expected += data;
        }
        if (in.below(4) == 0) {
            std::string tail = in.bytes(in.below(20));
            if (!tail.empty() && static_cast<unsigned char>(tail[0]) == 0x1f)
                tail[0] = 'x'; // a lone magic byte would go to inflate
            s.bytes += tail;
            s.expected += tail;
        }
        if (in.below(4) == 0 && !s.bytes.empty()) { // damage
            size_t at = in.u32() % s.bytes.size();
            // The XOR value is 1 to 255, never 0, so the chosen byte really changes.
            s.bytes[at] = static_cast<char>(s.bytes[at] ^ (1 + in.below(255)));
            s.intact = false;
        }
        if (in.below(8) == 0) { // cut short
            // The new length may equal the old one; clearing intact then merely loosens the
            // checks.
            s.bytes.resize(in.u32() % (s.bytes.size() + 1));
            s.intact = false;
        }
        return s;
    }
    }
}

// -2 is a call refused (a ReadBlock with no room), not a failure of the stream.
void require_failure_ends(const plughost::Object &stream)
{
    const int32_t error = stream.call<int32_t>("LastError() as Integer");
    require(error >= 0 || error == -2 || stream.call<bool>("EOF() as Boolean"), "a failed stream has not ended");
}

void Delivery::delivered(const plughost::Object &stream, const unsigned char *bytes, int32_t n)
{
    require_failure_ends(stream);
    if (!tracking || n <= 0)
        return;
    const size_t count = static_cast<size_t>(n);
    // The length is tested before the compare, since std::string::compare throws when its start
    // lies past the end.
    require(position + count <= source.expected.size() || !source.intact, "more bytes delivered than the data holds");
    if (source.intact)
        require(source.expected.compare(static_cast<size_t>(position), count, reinterpret_cast<const char *>(bytes),
                                        count) == 0,
                "delivered bytes differ from the data");
    // The position advances for damaged data too, so relative seeks and Position can still be
    // modelled.
    position += count;
}

void Delivery::delivered(const plughost::Object &stream, const plughost::String &s)
{
    delivered(stream, reinterpret_cast<const unsigned char *>(s.view().data()), static_cast<int32_t>(s.view().size()));
}

bool Delivery::read_to_end(const plughost::Object &stream, size_t reads)
{
    int empties = 0;
    for (size_t i = 0; i < reads && empties < 2; ++i) {
        plughost::String s = stream.call<plughost::String>("Read(count as Integer) as String", 65536);
        require(!s.is_nil(), "Read answered nil");
        // Data between empty answers restarts the count: empty, data, empty, empty gives 1, 0, 1,
        // 2 and stops after the fourth read.
        empties = s.view().empty() ? empties + 1 : 0;
        delivered(stream, s);
    }
    return empties == 2;
}

bool opened(const plughost::Object &stream)
{
    if (stream.call<int32_t>("LastError() as Integer") == 1)
        return false;
    require_failure_ends(stream);
    return true;
}

SeekMade make_seek(FuzzInput &in, const plughost::Object &stream, bool open, uint32_t back, const Delivery &delivery)
{
    SeekMade seek{};
    seek.relative = in.flag();
    switch (in.below(4)) {
    case 0: seek.offset = static_cast<int32_t>(in.below(100)); break;
    case 1: seek.offset = pick_size(in); break;
    case 2: seek.offset = -static_cast<int32_t>(in.below(back)); break;
    default: seek.offset = in.integer_near(static_cast<int32_t>(delivery.source.expected.size())); break;
    }
    // The sum is made in 64 bits, so it cannot wrap; position 50 with a relative offset of -80
    // gives -30, which callers expect to be refused.
    seek.target = seek.relative ? static_cast<int64_t>(delivery.position) + seek.offset : seek.offset;
    stream.call("Seek(offset as Integer,relative as Boolean)", seek.offset, seek.relative);
    seek.error = stream.call<int32_t>("LastError() as Integer");
    // An absolute seek to the current position still counts as moving; only a relative offset of 0
    // or a closed stream does not.
    seek.moves = open && !(seek.relative && seek.offset == 0);
    if (!seek.moves)
        require(seek.error == 0, "a seek that moves nothing failed");
    return seek;
}

void stream_step(FuzzInput &in, uint32_t step, const plughost::Object &stream, bool &open)
{
    switch (step) {
    case 4: require(open || stream.call<bool>("EOF() as Boolean"), "EOF false without a stream"); break;
    case 5:
        stream.call("Close");
        // The flag belongs to the caller, whose later checks then expect the answers of a closed
        // stream.
        open = false;
        break;
    case 6: stream.call<int32_t>("LastError() as Integer"); break;
    case 8:
        if (in.flag())
            stream.set<plughost::Object>("Buffer", plughost::host().memory_block(pick_size(in)));
        else
            stream.set<plughost::Object>("Buffer", plughost::Object());
        break;
    }
}
