// What the stream class tests share: the plug-in loaded into plughost, temporary
// files, sample data, gzip data made and checked in-process with zlib, and the
// stream objects opened over each kind of input and sink.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "files.h"
#include "sample_data.h"
#include "stream_declarations.h"
#include "zlib_data.h"

// A reading loop that has not ended after this many rounds never will.
constexpr int kMaxRounds = 2000;

// Reads a ZStream or ZStreamReader dry by Read in pieces of `piece` bytes: until a
// Read answers nil or nothing; the test fails if that takes `rounds` reads.
std::string read_all(const plughost::Object &stream, int32_t piece, int rounds = kMaxRounds);

// Reads on in pieces while EOF answers false, kMaxRounds reads at the most.
std::string read_to_eof(const plughost::Object &stream, int32_t piece = 4096);

// The first `n` bytes of a stream object's Buffer.
std::string buffer_bytes(const plughost::Object &stream, int32_t n);

// Every test starts with KpZStream loaded and a fresh host; references must
// balance at the end.
class ZStreamTest : public HostTest {
protected:
    void SetUp() override;
};

// A file path of its own in the temporary folder, removed when it goes.
class TempPath {
public:
    explicit TempPath(const std::string &suffix = "");
    ~TempPath();
    TempPath(const TempPath &) = delete;
    TempPath &operator=(const TempPath &) = delete;
    const std::string &str() const { return path_; }

private:
    std::string path_;
};

// ---- Input for the reading objects ------------------------------------------------

enum class Over { File, Channel };

// Compressed input: bytes in a file of their own or held by a ScriptedReader, or
// whatever a FolderItem names; a ZStreamReader or a ZStream reads it.
class StreamInput {
public:
    StreamInput(plughost::Host &host, Over over, const std::string &bytes);
    explicit StreamInput(plughost::Object item);
    StreamInput(const StreamInput &) = delete;
    StreamInput &operator=(const StreamInput &) = delete;

    // The reader object, to script its answers; null over a file.
    plughost::ScriptedReader *channel() const;
    plughost::Object zstream_reader(plughost::Host &host, const plughost::Object &buffer = plughost::Object()) const;
    plughost::Object zstream(plughost::Host &host) const;
    // The same through the constructors that take a format.
    plughost::Object zstream_reader(plughost::Host &host, int32_t format) const;
    plughost::Object zstream(plughost::Host &host, int32_t format) const;

private:
    TempPath path_{".gz"};
    plughost::Object item_;
    plughost::Object channel_;
};

// ---- The writing objects and their sinks ------------------------------------------

enum class Sink { File, WriterObject, FramedBinaryStream, BareBinaryStream, ZStreamOverFile, ZStreamOverWriter };

// Every sink by name, for the tables of cases.
struct SinkCase {
    const char *name;
    Sink sink;
};
extern const std::vector<SinkCase> kEverySink;

// A stream object writing to one kind of sink, and what that sink holds.
class WritingObject {
public:
    WritingObject(plughost::Host &host, Sink sink);
    // Through the constructor that takes a format; both BinaryStream sinks take it.
    WritingObject(plughost::Host &host, Sink sink, int32_t format);
    WritingObject(const WritingObject &) = delete;
    WritingObject &operator=(const WritingObject &) = delete;

    const plughost::Object &object() const { return object_; }
    bool framed() const { return sink_ != Sink::BareBinaryStream; }
    std::string held() const;
    // The deflate data the sink holds: without the header, and without the trailer
    // once closed.
    std::string deflate_data(bool closed) const;
    // Decodes what the sink holds: gzip members when framed, else bare deflate
    // data; false unless all of it decodes. `members` counts gzip members.
    bool inflate_held(std::string *data, int *members = nullptr) const;

private:
    Sink sink_;
    TempPath path_{".gz"};
    plughost::Object target_;
    plughost::Object object_;
};

// True when `program` can be run from the shell (for gzip -t, pigz).
bool have_program(const char *program);
