// A seek the input cannot make changes nothing, and reading Position moves
// nothing: over a named pipe and over a reader object, with input passed through
// and gzip input alike, the next Read continues where the last one stopped. A
// seek the input does make delivers from its target.
#include <memory>
#include <string>
#include <vector>

#ifndef _WIN32
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "zstream_support.h"

using namespace plughost;

namespace {

#ifndef _WIN32
// A FIFO whose writer, a thread of its own, hands over `bytes` once a reader has
// opened it, then closes. The bytes fit the pipe's buffer, so the writer never
// waits for the reader to read; if no reader ever opens, the destructor opens
// one so that the writer can finish.
class NamedPipe {
public:
    explicit NamedPipe(std::string bytes) : bytes_(std::move(bytes))
    {
        made_ = mkfifo(path_.str().c_str(), 0600) == 0;
        if (made_)
            writer_ = std::thread([this] { write_all(); });
    }
    ~NamedPipe()
    {
        if (!made_)
            return;
        const int keeper = open(path_.str().c_str(), O_RDONLY | O_NONBLOCK);
        writer_.join();
        if (keeper >= 0)
            close(keeper);
    }
    NamedPipe(const NamedPipe &) = delete;
    NamedPipe &operator=(const NamedPipe &) = delete;
    bool made() const { return made_; }
    const std::string &path() const { return path_.str(); }

private:
    void write_all()
    {
        // A reader that went early makes write fail with EPIPE, not end the process.
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
        const int fd = open(path_.str().c_str(), O_WRONLY);
        if (fd < 0)
            return;
        for (size_t done = 0; done < bytes_.size();) {
            const ssize_t n = write(fd, bytes_.data() + done, bytes_.size() - done);
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        close(fd);
    }

    TempPath path_{".fifo"};
    std::string bytes_;
    bool made_ = false;
    std::thread writer_;
};
#endif

enum class Source { NamedPipe, ReaderObject, File };
enum class Content { PassedThrough, Gzip };
enum class Action { SeekBack, ReadPosition, SeekForward };
enum class Class { ZStream, ZStreamReader };

struct RefusedSeekCase {
    Source source;
    Content content;
    Action action;
    Class cls;
};

std::string case_name(const ::testing::TestParamInfo<RefusedSeekCase> &info)
{
    static const char *sources[] = {"NamedPipe", "ReaderObject", "File"};
    static const char *contents[] = {"PassedThrough", "Gzip"};
    static const char *actions[] = {"SeekBack", "ReadPosition", "SeekForward"};
    static const char *classes[] = {"ZStream", "ZStreamReader"};
    const RefusedSeekCase &c = info.param;
    return std::string(sources[static_cast<int>(c.source)]) + "_" + contents[static_cast<int>(c.content)] + "_" +
           actions[static_cast<int>(c.action)] + "_" + classes[static_cast<int>(c.cls)];
}

std::vector<RefusedSeekCase> refused_seek_cases()
{
    std::vector<RefusedSeekCase> out;
    for (Source source : {Source::NamedPipe, Source::ReaderObject, Source::File})
        for (Content content : {Content::PassedThrough, Content::Gzip})
            for (Action action : {Action::SeekBack, Action::ReadPosition, Action::SeekForward})
                for (Class cls : {Class::ZStream, Class::ZStreamReader})
                    out.push_back({source, content, action, cls});
    return out;
}

// More than one refill of input, within a pipe's buffer.
const std::string kText = sample_text(40000);
const std::string kData = sample_random(20000) + sample_text(20000);

constexpr int32_t kFirstRead = 10;
constexpr int32_t kForwardTarget = 100;

// Where the next Read must start after the action, and the action's LastError.
struct Expected {
    int32_t from;
    int32_t lastError;
};

Expected expected(const RefusedSeekCase &c)
{
    switch (c.action) {
    case Action::ReadPosition: return {kFirstRead, 0};
    case Action::SeekBack: return c.source == Source::File ? Expected{0, 0} : Expected{kFirstRead, -1};
    case Action::SeekForward:
        // Gzip input moves forward by reading; input passed through needs the input to move.
        if (c.source == Source::File || c.content == Content::Gzip)
            return {kForwardTarget, 0};
        return {kFirstRead, -1};
    }
    return {};
}

class RefusedSeek : public ZStreamTest, public ::testing::WithParamInterface<RefusedSeekCase> {};

} // namespace

TEST_P(RefusedSeek, LosesNothing)
{
    const RefusedSeekCase &c = GetParam();
    const std::string &data = c.content == Content::Gzip ? kData : kText;
    const std::string input = c.content == Content::Gzip ? gzip_member(kData) : kText;
    std::unique_ptr<StreamInput> source;
#ifdef _WIN32
    if (c.source == Source::NamedPipe)
        GTEST_SKIP() << "a named pipe is a POSIX FIFO at a path; Windows has none";
#else
    std::unique_ptr<NamedPipe> pipe; // outlives the stream, which reads from it
    if (c.source == Source::NamedPipe) {
        pipe = std::make_unique<NamedPipe>(input);
        if (!pipe->made())
            GTEST_SKIP() << "cannot make a FIFO in the temporary folder";
        source = std::make_unique<StreamInput>(host.folder_item(pipe->path()));
    }
#endif
    if (c.source != Source::NamedPipe)
        source = std::make_unique<StreamInput>(host, c.source == Source::File ? Over::File : Over::Channel, input);
    Object stream = c.cls == Class::ZStream ? source->zstream(host) : source->zstream_reader(host);
    ASSERT_EQ(stream.call<int32_t>(kLastError), 0);
    ASSERT_EQ(stream.call<String>(kRead, kFirstRead).str(), data.substr(0, kFirstRead));

    const Expected want = expected(c);
    if (c.action == Action::ReadPosition) {
        EXPECT_EQ(stream.get<int32_t>("Position"), kFirstRead);
        EXPECT_EQ(stream.get<int32_t>("Position"), kFirstRead);
    } else {
        stream.call(kSeek, c.action == Action::SeekBack ? 0 : kForwardTarget, false);
        EXPECT_EQ(stream.call<int32_t>(kLastError), want.lastError);
        EXPECT_EQ(stream.get<int32_t>("Position"), want.from);
    }
    EXPECT_FALSE(stream.call<bool>(kEOF));
    const std::string rest = read_to_eof(stream);
    EXPECT_EQ(rest.size(), data.size() - static_cast<size_t>(want.from));
    EXPECT_TRUE(rest == data.substr(static_cast<size_t>(want.from))) << "the next reads continue from " << want.from;
    EXPECT_EQ(stream.call<int32_t>(kLastError), 0);
    EXPECT_TRUE(stream.call<bool>(kEOF));
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedSeek, ::testing::ValuesIn(refused_seek_cases()), case_name);
