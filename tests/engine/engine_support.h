// What the engine tests share: the engine bound to plughost's services, files,
// channel objects, and reading a stream dry.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "compressed_stream.h"
#include "host_fixture.h"
#include "files.h"
#include "sample_data.h"
#include "test_folder.h"
#include "zlib_data.h"

// A stream that is destroyed unless the test closes it (cs_close(s.release(), ...)).
struct StreamDestroyer {
    void operator()(CompressedStream *stream) const { cs_destroy(stream); }
};
using Stream = std::unique_ptr<CompressedStream, StreamDestroyer>;

// The engine's host binding, linked into the test program, bound to plughost the
// way the plug-in's entry point binds it.
class EngineTest : public HostTest {
protected:
    void SetUp() override;

    // A path in a folder of this test's own, removed afterwards.
    std::string path(const std::string &name) const { return folder_.path(name); }
    Stream open_file(const std::string &path, const char *mode = "rb", CsFormat format = CsFormat::Gzip);
    // Reading `bytes`, written first to the file `name` in this test's folder.
    Stream open_content(const std::string &bytes, const std::string &name = "input");
    // Reading from `reader` (a ScriptedReader) under "IStreamReader".
    Stream open_reader(const plughost::Object &reader);
    // Writing to `writer` (a ScriptedWriter) through its "Write" routine.
    Stream open_writer(const plughost::Object &writer, const char *mode = "wb", CsFormat format = CsFormat::Gzip);

private:
    TestFolder folder_{"kp_engine"};
};

// ---- Reading a stream dry ---------------------------------------------------------

struct ReadOutcome {
    std::string data; // every byte delivered
    int32_t last = 0; // the answer that stopped it: 0 at an end, -1 after an error
    int32_t status = 0;
    bool eof = false;
};
// Reads in pieces of `piece` bytes until a read answers 0 or -1 with no error to
// pass over; the test fails after 2^22 reads, more than any input here needs.
ReadOutcome read_all(CompressedStream *stream, uint32_t piece);

// ---- Closing a writing stream -------------------------------------------------------

// cs_close's result and out-values; the values it leaves alone keep 0xdeadbeef.
struct Closed {
    int32_t result = 1;
    uint32_t uncompressedSize = 0xdeadbeef;
    uint32_t compressedSize = 0xdeadbeef;
    uint32_t crc = 0xdeadbeef;
};
Closed close_stream(Stream &stream);
