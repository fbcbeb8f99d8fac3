// Input that arrives later: a reader object over a pipe waits for each piece and
// answers the empty string only at the real end, when the other side has closed it.
// Here another thread of the program writes a .gz into the pipe in small pieces.
#include <cerrno>
#include <thread>

#include "example.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
static int make_pipe(int fds[2]) { return _pipe(fds, 4096, _O_BINARY); }
static int read_some(int fd, char *into, int count) { return _read(fd, into, static_cast<unsigned>(count)); }
static int write_some(int fd, const char *from, int count) { return _write(fd, from, static_cast<unsigned>(count)); }
static void close_fd(int fd) { _close(fd); }
#else
#include <unistd.h>
static int make_pipe(int fds[2]) { return pipe(fds); }
static int read_some(int fd, char *into, int count) { return static_cast<int>(read(fd, into, static_cast<size_t>(count))); }
static int write_some(int fd, const char *from, int count)
{
    return static_cast<int>(write(fd, from, static_cast<size_t>(count)));
}
static void close_fd(int fd) { close(fd); }
#endif

using namespace plughost;
using example::check;

// What a program writes to read what arrives later: a class of its own that offers
// "Read" and "LastError" under IBinaryStreamReader over a pipe. Read waits until some
// bytes have come and answers them; it answers the empty string only when the
// writing side has closed the pipe (the end) or reading failed (then LastError 1).
class PipeReader : public ReaderChannel {
public:
    explicit PipeReader(int fd) : ReaderChannel("PipeReader", {kInterfaceBinaryStreamReader}), fd(fd) {}
    HostString read(int32_t count) override
    {
        std::string piece(static_cast<size_t>(std::max(count, 0)), '\0');
        int got;
        do
            got = read_some(fd, piece.data(), count); // waits for data, 0 only at the end
        while (got < 0 && errno == EINTR);
        failed = got < 0;
        return host().build_string(piece.data(), std::max(got, 0));
    }
    int32_t last_error() override { return failed ? 1 : 0; }

private:
    int fd;
    bool failed = false;
};

// The other side: writes `bytes` into the pipe a little at a time, then closes it.
static void send_in_pieces(int fd, const std::string &bytes)
{
    for (size_t at = 0; at < bytes.size();) {
        const int n = write_some(fd, bytes.data() + at, static_cast<int>(std::min<size_t>(100, bytes.size() - at)));
        if (n <= 0)
            break;
        at += static_cast<size_t>(n);
    }
    close_fd(fd);
}

static void arriving_input()
{
    example::load("KpZStream");
    const std::string text = example::sample_text(2000);
    example::make_gzip_file("arriving_input.gz", text);
    int fds[2];
    check(make_pipe(fds) == 0, "a pipe");
    std::thread sender(send_in_pieces, fds[1], example::input_bytes(example::file_bytes("arriving_input.gz")));
    std::string got;
    int32_t error = 0;

    // [manual:arriving_input]
    Object source = host().make<PipeReader>(fds[0]);
    Object reader = host().create("ZStreamReader", "Constructor(reader as IBinaryStreamReader)", source);
    while (!reader.call<bool>("EOF() as Boolean")) {
        String piece = reader.call<String>("Read(count as Integer) as String", 4096);
        got += piece.view();
        if (reader.call<int32_t>("LastError() as Integer") != 0)
            break;
    }
    error = reader.call<int32_t>("LastError() as Integer");
    reader.call("Close");
    // [/manual]

    char rest[4096]; // what a reader that stopped early left, so that the sender can finish
    while (read_some(fds[0], rest, sizeof rest) > 0) {
    }
    sender.join();
    close_fd(fds[0]);
    if (example::loop_tested(got))
        return;
    check(error == 0 && got == text, "every piece arrived and was decompressed whole");
}

int main(int argc, char **argv) { return example::run(arriving_input, argc, argv); }
