/*
 * Connects the engine to plughost for each test, opens streams over files or channel objects, and
 * drains or closes them. SetUp prepares the host first and then binds the engine, so the openers
 * can be used from the test body on. Each opener returns an owning Stream, null if the open
 * failed. read_all only borrows the stream, while close_stream takes it over.
 */
#include "engine_support.h"

#include <vector>

#include "files.h"
#include "host_services.h"

namespace {

// The engine calls two services without a test; GetInterfaceRoutine it resolves
// itself at first use.
void bind_engine_to_host()
{
    host_start(plughost::resolver());
    host_resolve(host_services.buildString, "REALBuildString");
    host_resolve(host_services.unlockString, "REALUnlockString");
}

} // namespace

void EngineTest::SetUp()
{
    HostTest::SetUp();
    bind_engine_to_host();
}

Stream EngineTest::open_file(const std::string &path, const char *mode, CsFormat format)
{
    return Stream(cs_open(path.c_str(), mode, nullptr, nullptr, nullptr, nullptr, format));
}

Stream EngineTest::open_content(const std::string &bytes, const std::string &name)
{
    write_file(path(name), bytes);
    return open_file(path(name));
}

Stream EngineTest::open_reader(const plughost::Object &reader)
{
    return Stream(cs_open("", "rb", nullptr, reader.get(), "IStreamReader", nullptr, CsFormat::Gzip));
}

Stream EngineTest::open_writer(const plughost::Object &writer, const char *mode, CsFormat format)
{
    // The writer's routine is looked up here and handed over, whereas a reader is passed with just
    // its interface's name.
    PluginRoutine write = GetInterfaceRoutine(writer.get(), "IStreamWriter", "Write");
    return Stream(cs_open("", mode, writer.get(), nullptr, nullptr, write, format));
}

ReadOutcome read_all(CompressedStream *stream, uint32_t piece)
{
    constexpr int kMostReads = 1 << 22;
    ReadOutcome outcome;
    std::vector<char> buffer(piece);
    for (int round = 0;; ++round) {
        if (round == kMostReads) {
            ADD_FAILURE() << "the stream still answers after " << kMostReads << " reads";
            break;
        }
        const int32_t n = cs_read(stream, buffer.data(), piece);
        if (n > 0) {
            outcome.data.append(buffer.data(), static_cast<size_t>(n));
            continue;
        }
        // A read that met an error answers what it delivered, possibly nothing;
        // the error shows as -1 from the next read on.
        if (n == 0 && cs_failed(stream))
            continue;
        outcome.last = n;
        break;
    }
    // Taken after the loop, so both describe the stream as the last read left it.
    outcome.status = stream->status;
    outcome.eof = cs_eof(stream) != 0;
    return outcome;
}

Closed close_stream(Stream &stream)
{
    Closed closed;
    // release() gives up ownership, so StreamDestroyer does not destroy a stream that cs_close was
    // already given; the caller's Stream is null afterwards.
    closed.result = cs_close(stream.release(), &closed.uncompressedSize, &closed.compressedSize, &closed.crc);
    return closed;
}
