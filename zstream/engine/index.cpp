// The index of access points: recording them as the stream reads, restarting
// inflate at one for a seek, and the index file.
//
// A point inside a member is taken where inflate has just finished a deflate
// block: the input offset and the bits of the last byte still unused, the 32 KiB
// window inflate holds, and the member's CRC-32 and length so far. Restarting
// there reads the member's header again (its fields are the target's), then primes
// inflate with the bits and the window, as if it had inflated up to the point.
#include <cstdlib>
#include <cstring>

#include "engine_internal.h"
#include "index.h"

namespace {

constexpr int kRawWindowBits = -15;
constexpr int kWindowLevel = 1;
constexpr int kWindowMemoryLevel = 8;

// ---- Growing the two lists ----

// Room for one more element in a list that doubles up to `bound`; false when the
// memory cannot be had.
template <class T>
bool cs_make_room(T **list, uint32_t count, uint32_t *capacity, uint32_t bound)
{
    if (count < *capacity)
        return true;
    const uint32_t wanted = *capacity == 0 ? 16 : (*capacity * 2 < bound ? *capacity * 2 : bound);
    void *grown = realloc(*list, wanted * sizeof(T));
    if (grown == nullptr)
        return false;
    *list = static_cast<T *>(grown);
    *capacity = wanted;
    return true;
}

// Keeps every other element, the odd ones, so that the last one stays.
template <class T>
uint32_t cs_keep_every_other(T *list, uint32_t count)
{
    uint32_t kept = 0;
    for (uint32_t i = 1; i < count; i += 2)
        list[kept++] = list[i];
    return kept;
}

void cs_halve_points(CsIndex *index)
{
    for (uint32_t i = 0; i < index->pointCount; i += 2)
        free(index->points[i].window);
    index->pointCount = cs_keep_every_other(index->points, index->pointCount);
    index->spacing *= 2;
}

// ---- Recording ----

bool cs_ready_scratch(CsIndex *index)
{
    if (index->scratch != nullptr)
        return true;
    index->scratch = static_cast<unsigned char *>(malloc(2 * kWindowSize));
    if (index->scratch == nullptr)
        return false;
    const int err = deflateInit2(&index->deflater, kWindowLevel, Z_DEFLATED, kRawWindowBits, kWindowMemoryLevel,
                                 Z_DEFAULT_STRATEGY);
    if (err == Z_OK)
        return true;
    free(index->scratch);
    index->scratch = nullptr;
    return false;
}

// The window inflate holds, deflated when that makes it smaller, into a new block.
bool cs_store_window(CompressedStream *stream, CsAccessPoint *point)
{
    CsIndex *index = stream->index;
    unsigned char *raw = index->scratch;
    unsigned char *deflated = raw + kWindowSize;
    uInt length = 0;
    inflateGetDictionary(&stream->zstream, raw, &length);

    z_stream &d = index->deflater;
    deflateReset(&d);
    d.next_in = raw;
    d.avail_in = length;
    d.next_out = deflated;
    d.avail_out = length;
    const bool shrunk = deflate(&d, Z_FINISH) == Z_STREAM_END && d.avail_out != 0;
    const uint32_t stored = shrunk ? length - d.avail_out : length;
    point->window = static_cast<unsigned char *>(malloc(stored == 0 ? 1 : stored));
    if (point->window == nullptr)
        return false;
    memcpy(point->window, shrunk ? deflated : raw, stored);
    point->windowLength = length;
    point->storedLength = stored;
    return true;
}

void cs_note_input_size(CompressedStream *stream)
{
    CsIndex *index = stream->index;
    if (index->pointCount == 0 && index->memberStartCount == 0)
        index->inputSize = cs_file_size(stream);
}

// A member start after the first, once, when inflate begins the member.
void cs_note_member_start(CompressedStream *stream, uint64_t position)
{
    CsIndex *index = stream->index;
    const int64_t last = index->memberStartCount ? index->memberStarts[index->memberStartCount - 1].inputOffset : 0;
    if (stream->memberOffset <= last)
        return;
    if (index->memberStartCount == kMaxMemberStarts)
        index->memberStartCount = cs_keep_every_other(index->memberStarts, index->memberStartCount);
    if (!cs_make_room(&index->memberStarts, index->memberStartCount, &index->memberStartCapacity, kMaxMemberStarts))
        return; // no room: that member is reached by reading, as without an index
    cs_note_input_size(stream);
    index->memberStarts[index->memberStartCount++] = CsMemberStart{position, stream->memberOffset, stream->memberStartCrc};
}

// A point inside a member is due once `spacing` bytes of the member's output lie
// past the last point: the output still to come before then, 0 when due.
uint64_t cs_output_until_due(const CompressedStream *stream, uint64_t position)
{
    const CsIndex *index = stream->index;
    const uint64_t last = index->pointCount ? index->points[index->pointCount - 1].position : 0;
    const uint64_t inMember = stream->zstream.total_out;
    const uint64_t untilSpaced = inMember < index->spacing ? index->spacing - inMember : 0;
    const uint64_t untilPast = position < last + index->spacing ? last + index->spacing - position : 0;
    return untilSpaced > untilPast ? untilSpaced : untilPast;
}

bool cs_point_due(const CompressedStream *stream, uint64_t position)
{
    return cs_output_until_due(stream, position) == 0;
}

// inflate(Z_NO_FLUSH) giving at most `most` bytes, so that it stops where a point
// is due.
int cs_inflate_at_most(z_stream &z, uint64_t most)
{
    const uInt held = most < z.avail_out ? z.avail_out - static_cast<uInt>(most) : 0;
    z.avail_out -= held;
    const int status = inflate(&z, Z_NO_FLUSH);
    z.avail_out += held;
    return status;
}

void cs_record_point(CompressedStream *stream, uint64_t position, const unsigned char **unfolded)
{
    CsIndex *index = stream->index;
    if (index->pointCount == kMaxPoints) {
        cs_halve_points(index);
        if (!cs_point_due(stream, position))
            return;
    }
    if (!cs_ready_scratch(index) || !cs_make_room(&index->points, index->pointCount, &index->pointCapacity, kMaxPoints))
        return; // no memory: reaching this stretch reads, as without an index
    z_stream &z = stream->zstream;
    cs_fold_crc(stream, *unfolded, z.next_out);
    *unfolded = z.next_out;
    CsAccessPoint point{};
    point.position = position;
    point.inputOffset = cs_input_offset(stream);
    point.bits = static_cast<uint32_t>(z.data_type & 7);
    point.memberOffset = stream->memberOffset;
    point.memberLength = z.total_out;
    point.crc = stream->crc;
    point.memberCrc = stream->memberStartCrc;
    if (!cs_store_window(stream, &point))
        return;
    cs_note_input_size(stream);
    index->points[index->pointCount++] = point;
}

// Where inflate(Z_BLOCK) stops: after an end-of-block code, before the next block's
// header; after the last block there is none.
bool cs_after_block(const z_stream &z) { return (z.data_type & 128) != 0; }
bool cs_last_block(const z_stream &z) { return (z.data_type & 64) != 0; }

// ---- Restarting ----

// The input from `offset` on, the look-ahead and the buffered bytes dropped.
bool cs_input_from(CompressedStream *stream, int64_t offset)
{
    if (stream->seekChannel(stream, offset) < 0)
        return false;
    cs_drop_input(stream);
    return true;
}

// The stream's checks at `position`, where crc covers every byte before it and
// the current member began at memberStart with the CRC-32 memberCrc.
void cs_restore_checks(CompressedStream *stream, uint64_t position, uint32_t crc, uint64_t memberStart,
                       uint32_t memberCrc)
{
    stream->crc = crc;
    stream->crcLength = position;
    stream->memberStart = memberStart;
    stream->memberStartCrc = memberCrc;
}

// Reads the member's header at `offset` again and readies inflate for its data.
bool cs_restart_member(CompressedStream *stream, int64_t offset)
{
    stream->status = Z_OK;
    stream->passThrough = 0;
    if (!cs_input_from(stream, offset))
        return false;
    cs_read_header(stream);
    if (stream->status != Z_OK || stream->passThrough)
        return false; // not a member there any more
    inflateReset(&stream->zstream);
    stream->memberOffset = offset;
    return true;
}

// Inflates a stored window into the scratch; answers the window, or null.
const unsigned char *cs_window_of(CsIndex *index, const CsAccessPoint &point)
{
    if (point.storedLength == point.windowLength)
        return point.window;
    z_stream w{};
    if (inflateInit2(&w, kRawWindowBits) != Z_OK)
        return nullptr;
    w.next_in = point.window;
    w.avail_in = point.storedLength;
    w.next_out = index->scratch;
    w.avail_out = point.windowLength;
    const int err = inflate(&w, Z_FINISH);
    inflateEnd(&w);
    return err == Z_STREAM_END ? index->scratch : nullptr;
}

bool cs_restart_at_start(CompressedStream *stream, const CsMemberStart &start)
{
    if (!cs_restart_member(stream, start.inputOffset))
        return false;
    cs_restore_checks(stream, start.position, start.crc, start.position, start.crc);
    return true;
}

bool cs_restart_inside(CompressedStream *stream, const CsAccessPoint &point)
{
    if (!cs_restart_member(stream, point.memberOffset))
        return false;
    if (!cs_input_from(stream, point.inputOffset - (point.bits != 0 ? 1 : 0)))
        return false;
    z_stream &z = stream->zstream;
    if (point.bits != 0) {
        const int32_t byte = cs_next_byte(stream);
        if (byte < 0 || inflatePrime(&z, static_cast<int>(point.bits), byte >> (8 - point.bits)) != Z_OK)
            return false;
    }
    const unsigned char *window = cs_window_of(stream->index, point);
    if (window == nullptr || inflateSetDictionary(&z, window, point.windowLength) != Z_OK)
        return false;
    z.total_out = static_cast<uLong>(point.memberLength);
    cs_restore_checks(stream, point.position, point.crc, point.position - point.memberLength, point.memberCrc);
    return true;
}

// The nearest point before target in a list ordered by position: its index plus
// one, 0 for none. Strictly before, so that reading on from it ends at the target
// as reading from the start does: a point at the very end of a member's output (an
// empty last block follows it) would answer that member's header where reading
// through its end answers the next one's.
template <class T>
uint32_t cs_nearest(const T *list, uint32_t count, uint64_t target)
{
    uint32_t low = 0;
    uint32_t high = count;
    while (low < high) { // the first element at or past target
        const uint32_t middle = low + (high - low) / 2;
        if (list[middle].position < target)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

// Restarts at the nearer of the nearest member start and the nearest inner point,
// unless there is none, or reading on from the position gets there sooner.
void cs_restart_near(CompressedStream *stream, uint64_t target)
{
    CsIndex *index = stream->index;
    const uint32_t m = cs_nearest(index->memberStarts, index->memberStartCount, target);
    const uint32_t p = cs_nearest(index->points, index->pointCount, target);
    const uint64_t memberAt = m ? index->memberStarts[m - 1].position : 0;
    const uint64_t pointAt = p ? index->points[p - 1].position : 0;
    const uint64_t best = pointAt > memberAt ? pointAt : memberAt;
    if ((m == 0 && p == 0) || (target >= stream->position && best <= stream->position))
        return;
    const bool restarted = cs_file_size(stream) == index->inputSize &&
                           (pointAt > memberAt ? cs_restart_inside(stream, index->points[p - 1])
                                               : cs_restart_at_start(stream, index->memberStarts[m - 1]));
    if (restarted) {
        stream->position = best;
        return;
    }
    cs_index_clear(index); // the input is not what the index was made from
    if (cs_rewind(stream) < 0)
        stream->status = Z_ERRNO; // -> failed: the input is lost
}

// ---- The index file ----
//
// Little-endian throughout: magic, version, the input's size and the CRC-32 of
// its first and last 64 KiB, the spacing, the two counts, the member starts, the
// points with their windows, and the CRC-32 of everything before it.

constexpr unsigned char kIndexMagic[8] = {'K', 'p', 'Z', 'I', 'n', 'd', 'e', 'x'};
constexpr uint32_t kIndexVersion = 1;
constexpr int64_t kFingerprintSpan = 65536;

struct Fingerprint {
    int64_t size;
    uint32_t head; // CRC-32 of the first kFingerprintSpan bytes
    uint32_t tail; // CRC-32 of the last kFingerprintSpan bytes
};

uint32_t cs_crc_of_span(CompressedStream *stream, int64_t from)
{
    uint32_t crc = static_cast<uint32_t>(crc32(0, nullptr, 0));
    if (cs_file_seek(stream, from) < 0)
        return crc;
    unsigned char piece[4096];
    for (int64_t left = kFingerprintSpan; left > 0;) {
        uint32_t count = sizeof piece;
        cs_file_read(stream, piece, &count);
        if (count == 0)
            break;
        crc = static_cast<uint32_t>(crc32(crc, piece, count < left ? count : static_cast<uInt>(left)));
        left -= count;
    }
    return crc;
}

// Read through the stream's own file, which is back where it was afterwards.
Fingerprint cs_fingerprint(CompressedStream *stream)
{
    const int64_t at = static_cast<int64_t>(stream->inputOffset);
    Fingerprint print{};
    print.size = cs_file_size(stream);
    print.head = cs_crc_of_span(stream, 0);
    print.tail = cs_crc_of_span(stream, print.size > kFingerprintSpan ? print.size - kFingerprintSpan : 0);
    cs_file_seek(stream, at);
    return print;
}

// Writes numbers little-endian, keeping the CRC-32 of all it wrote.
struct IndexWriter {
    FILE *file;
    uint32_t crc;
    bool ok;

    void bytes(const void *data, size_t count)
    {
        crc = static_cast<uint32_t>(crc32(crc, static_cast<const Bytef *>(data), static_cast<uInt>(count)));
        ok = ok && fwrite(data, 1, count, file) == count;
    }
    void number(uint64_t value, int size)
    {
        unsigned char out[8];
        for (int i = 0; i < size; ++i)
            out[i] = static_cast<unsigned char>(value >> (8 * i));
        bytes(out, static_cast<size_t>(size));
    }
};

// Reads what IndexWriter wrote; ok turns false once the file ends early.
struct IndexReader {
    FILE *file;
    uint32_t crc;
    bool ok;

    void bytes(void *data, size_t count)
    {
        ok = ok && fread(data, 1, count, file) == count;
        if (ok)
            crc = static_cast<uint32_t>(crc32(crc, static_cast<const Bytef *>(data), static_cast<uInt>(count)));
    }
    uint64_t number(int size)
    {
        unsigned char in[8] = {};
        bytes(in, static_cast<size_t>(size));
        uint64_t value = 0;
        for (int i = size - 1; i >= 0; --i)
            value = value << 8 | in[i];
        return value;
    }
};

void cs_write_index(const CsIndex *index, const Fingerprint &print, IndexWriter &out)
{
    out.bytes(kIndexMagic, sizeof kIndexMagic);
    out.number(kIndexVersion, 4);
    out.number(static_cast<uint64_t>(print.size), 8);
    out.number(print.head, 4);
    out.number(print.tail, 4);
    out.number(index->spacing, 8);
    out.number(index->memberStartCount, 4);
    out.number(index->pointCount, 4);
    for (uint32_t i = 0; i < index->memberStartCount; ++i) {
        out.number(index->memberStarts[i].position, 8);
        out.number(static_cast<uint64_t>(index->memberStarts[i].inputOffset), 8);
        out.number(index->memberStarts[i].crc, 4);
    }
    for (uint32_t i = 0; i < index->pointCount; ++i) {
        const CsAccessPoint &p = index->points[i];
        out.number(p.position, 8);
        out.number(static_cast<uint64_t>(p.inputOffset), 8);
        out.number(p.bits, 4);
        out.number(static_cast<uint64_t>(p.memberOffset), 8);
        out.number(p.memberLength, 8);
        out.number(p.crc, 4);
        out.number(p.memberCrc, 4);
        out.number(p.windowLength, 4);
        out.number(p.storedLength, 4);
        out.bytes(p.window, p.storedLength);
    }
    out.number(out.crc, 4);
}

bool cs_valid_spacing(uint64_t spacing) { return spacing == 0 || (spacing >= kMinSpacing && spacing <= kMaxSpacing); }

// A point read back: in the input, after the one before, with a window that fits.
bool cs_read_point(IndexReader &in, const Fingerprint &print, uint64_t after, CsAccessPoint *p)
{
    p->position = in.number(8);
    p->inputOffset = static_cast<int64_t>(in.number(8));
    p->bits = static_cast<uint32_t>(in.number(4));
    p->memberOffset = static_cast<int64_t>(in.number(8));
    p->memberLength = in.number(8);
    p->crc = static_cast<uint32_t>(in.number(4));
    p->memberCrc = static_cast<uint32_t>(in.number(4));
    p->windowLength = static_cast<uint32_t>(in.number(4));
    p->storedLength = static_cast<uint32_t>(in.number(4));
    if (!in.ok || p->position <= after || p->memberLength > p->position || p->bits > 7 ||
        p->inputOffset <= p->memberOffset ||
        p->inputOffset > print.size || p->memberOffset < 0 || p->windowLength > kWindowSize ||
        p->storedLength > p->windowLength)
        return false;
    p->window = static_cast<unsigned char *>(malloc(p->storedLength == 0 ? 1 : p->storedLength));
    if (p->window == nullptr)
        return false;
    in.bytes(p->window, p->storedLength);
    return in.ok;
}

bool cs_read_member_starts(IndexReader &in, const Fingerprint &print, CsIndex *loaded)
{
    int64_t after = 0;
    for (uint32_t i = 0; i < loaded->memberStartCount; ++i) {
        CsMemberStart &m = loaded->memberStarts[i];
        m.position = in.number(8);
        m.inputOffset = static_cast<int64_t>(in.number(8));
        m.crc = static_cast<uint32_t>(in.number(4));
        if (!in.ok || m.inputOffset <= after || m.inputOffset >= print.size ||
            (i != 0 && m.position < loaded->memberStarts[i - 1].position))
            return false;
        after = m.inputOffset;
    }
    return true;
}

bool cs_read_points(IndexReader &in, const Fingerprint &print, CsIndex *loaded)
{
    uint64_t after = 0;
    for (uint32_t i = 0; i < loaded->pointCount; ++i) {
        if (!cs_read_point(in, print, after, &loaded->points[i])) {
            free(loaded->points[i].window);
            loaded->pointCount = i;
            return false;
        }
        after = loaded->points[i].position;
    }
    return true;
}

// The index in the file, into *loaded (which the caller frees either way); the
// counts are checked against the bounds before anything is allocated.
bool cs_read_index(IndexReader &in, const Fingerprint &print, CsIndex *loaded)
{
    unsigned char magic[sizeof kIndexMagic];
    in.bytes(magic, sizeof magic);
    const bool known = in.ok && memcmp(magic, kIndexMagic, sizeof magic) == 0 && in.number(4) == kIndexVersion;
    const auto size = static_cast<int64_t>(in.number(8));
    const auto head = static_cast<uint32_t>(in.number(4));
    const auto tail = static_cast<uint32_t>(in.number(4));
    loaded->spacing = in.number(8);
    const auto members = static_cast<uint32_t>(in.number(4));
    const auto points = static_cast<uint32_t>(in.number(4));
    if (!known || !in.ok || size != print.size || head != print.head || tail != print.tail ||
        !cs_valid_spacing(loaded->spacing) || members > kMaxMemberStarts || points > kMaxPoints)
        return false;
    loaded->memberStarts = static_cast<CsMemberStart *>(malloc((members ? members : 1) * sizeof(CsMemberStart)));
    loaded->points = static_cast<CsAccessPoint *>(calloc(points ? points : 1, sizeof(CsAccessPoint)));
    if (loaded->memberStarts == nullptr || loaded->points == nullptr)
        return false;
    loaded->memberStartCapacity = loaded->memberStartCount = members;
    loaded->pointCapacity = loaded->pointCount = points;
    if (!cs_read_member_starts(in, print, loaded) || !cs_read_points(in, print, loaded))
        return false;
    const uint32_t expected = in.crc;
    unsigned char end;
    return in.number(4) == expected && in.ok && fread(&end, 1, 1, in.file) == 0;
}

// Gives `from`'s points to `to`, whose own go.
void cs_take_points(CsIndex *to, CsIndex *from)
{
    cs_index_clear(to);
    free(to->points);
    free(to->memberStarts);
    to->spacing = from->spacing;
    to->points = from->points;
    to->pointCount = from->pointCount;
    to->pointCapacity = from->pointCapacity;
    to->memberStarts = from->memberStarts;
    to->memberStartCount = from->memberStartCount;
    to->memberStartCapacity = from->memberStartCapacity;
    to->inputSize = from->inputSize;
    *from = CsIndex{};
}

CsIndex *cs_index_of(const CompressedStream *stream) { return stream != nullptr ? stream->index : nullptr; }

// Opens the index file of a stream that keeps an index: Z_OK, Z_STREAM_ERROR for a
// stream without one, Z_ERRNO when the file cannot be opened.
int32_t cs_open_index_file(CompressedStream *stream, const char *path, const char *mode, FILE **file)
{
    if (cs_index_of(stream) == nullptr)
        return Z_STREAM_ERROR;
    *file = fopen(path, mode);
    return *file != nullptr ? Z_OK : Z_ERRNO;
}

} // namespace

CsIndex *cs_index_new()
{
    auto *index = static_cast<CsIndex *>(calloc(1, sizeof(CsIndex)));
    if (index != nullptr)
        index->spacing = kDefaultSpacing;
    return index;
}

void cs_index_clear(CsIndex *index)
{
    for (uint32_t i = 0; i < index->pointCount; ++i)
        free(index->points[i].window);
    index->pointCount = 0;
    index->memberStartCount = 0;
}

void cs_index_free(CsIndex *index)
{
    if (index == nullptr)
        return;
    cs_index_clear(index);
    free(index->points);
    free(index->memberStarts);
    if (index->scratch != nullptr)
        deflateEnd(&index->deflater);
    free(index->scratch);
    free(index);
}

int cs_index_inflate(CompressedStream *stream, uint64_t position, const unsigned char **unfolded)
{
    z_stream &z = stream->zstream;
    CsIndex *index = stream->index;
    if (index == nullptr || index->spacing == 0)
        return inflate(&z, Z_NO_FLUSH);
    if (z.total_out == 0)
        cs_note_member_start(stream, position);
    const uint64_t wait = cs_output_until_due(stream, position);
    if (wait != 0)
        return cs_inflate_at_most(z, wait);
    const uInt room = z.avail_out;
    const int status = inflate(&z, Z_BLOCK);
    if (status != Z_OK || !cs_after_block(z))
        return status; // stopped for want of input or output, as without Z_BLOCK
    if (!cs_last_block(z))
        cs_record_point(stream, position + (room - z.avail_out), unfolded);
    // On as far as one inflate(Z_NO_FLUSH) would have gone, so that the read ends as
    // it does without an index (past a member's end when the output ends with it).
    // That call made progress: a second one that can make none is no error.
    const int more = inflate(&z, Z_NO_FLUSH);
    return more == Z_BUF_ERROR ? Z_OK : more;
}

void cs_index_jump(CompressedStream *stream, uint64_t target)
{
    CsIndex *index = stream->index;
    if (index != nullptr && index->spacing != 0)
        cs_restart_near(stream, target);
}

uint64_t cs_index_spacing(const CompressedStream *stream)
{
    const CsIndex *index = cs_index_of(stream);
    return index != nullptr ? index->spacing : 0;
}

int32_t cs_index_set_spacing(CompressedStream *stream, int64_t spacing)
{
    CsIndex *index = cs_index_of(stream);
    if (index == nullptr || spacing < 0 || !cs_valid_spacing(static_cast<uint64_t>(spacing)))
        return Z_STREAM_ERROR;
    if (spacing == 0)
        cs_index_clear(index);
    index->spacing = static_cast<uint64_t>(spacing);
    return Z_OK;
}

int32_t cs_index_build(CompressedStream *stream)
{
    if (cs_index_of(stream) == nullptr)
        return Z_STREAM_ERROR;
    const uint64_t back = stream->position;
    cs_skip_forward(stream, UINT64_MAX); // stops at the end of the input, or at a failure
    if (stream->status < 0)
        return stream->status;
    cs_index_jump(stream, back);
    if (cs_move_read(stream, static_cast<int64_t>(back)) != 0)
        return stream->status < 0 ? stream->status : Z_ERRNO;
    return Z_OK;
}

int32_t cs_index_save(CompressedStream *stream, const char *path)
{
    FILE *file = nullptr;
    const int32_t opened = cs_open_index_file(stream, path, "wb", &file);
    if (opened != Z_OK)
        return opened;
    IndexWriter out{file, static_cast<uint32_t>(crc32(0, nullptr, 0)), true};
    cs_write_index(stream->index, cs_fingerprint(stream), out);
    const bool closed = fclose(file) == 0;
    return out.ok && closed ? Z_OK : Z_ERRNO;
}

int32_t cs_index_load(CompressedStream *stream, const char *path)
{
    FILE *file = nullptr;
    const int32_t opened = cs_open_index_file(stream, path, "rb", &file);
    if (opened != Z_OK)
        return opened;
    const Fingerprint print = cs_fingerprint(stream);
    IndexReader in{file, static_cast<uint32_t>(crc32(0, nullptr, 0)), true};
    CsIndex loaded{};
    const bool good = cs_read_index(in, print, &loaded);
    const bool unreadable = ferror(file) != 0;
    fclose(file);
    if (good) {
        loaded.inputSize = print.size;
        cs_take_points(stream->index, &loaded);
    }
    cs_index_clear(&loaded);
    free(loaded.points);
    free(loaded.memberStarts);
    if (good)
        return Z_OK;
    return unreadable ? Z_ERRNO : Z_DATA_ERROR;
}
