// Bare deflate data: no header, no trailer, no check value of its own. The stream
// ends with the deflate data's last block; what follows belongs to the container.
#include "engine_internal.h"

namespace {

// Nothing to check: the delivered bytes join the CRC-32, and the stream has ended.
void cs_end_deflate_data(CompressedStream *stream, const unsigned char *unfolded)
{
    cs_fold_crc(stream, unfolded, stream->zstream.next_out);
}

} // namespace

const CsFraming kDeflateFraming = {
    .format = CsFormat::Deflate,
    .readHeader = cs_frame_nothing,
    .endStream = cs_end_deflate_data,
    .foldCheck = cs_fold_nothing,
    .openWriting = cs_frame_nothing,
    .putHeader = cs_frame_nothing,
    .putTrailer = cs_frame_nothing,
};
