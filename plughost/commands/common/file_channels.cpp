#include "file_channels.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace command {

InputChannel::InputChannel(InputFile &file, std::string taken)
    : ReaderChannel("InputChannel"), file_(file), taken_(std::move(taken))
{
}

HostString InputChannel::read(int32_t count)
{
    const size_t want = static_cast<size_t>(std::max(count, 0));
    buffer_.resize(want);
    const size_t fromTaken = std::min(want, taken_.size());
    memcpy(buffer_.data(), taken_.data(), fromTaken);
    taken_.erase(0, fromTaken);
    size_t n = fromTaken;
    if (n < want)
        n += file_.read(buffer_.data() + n, want - n);
    lastError = n == 0 && error() != 0 ? 1 : 0;
    delivered += n;
    return plughost::host().build_string(std::string_view(buffer_.data(), n));
}

OutputChannel::OutputChannel(FILE *file)
    : WriterChannel("OutputChannel", {kInterfaceStreamWriter, kInterfaceBinaryStreamWriter}, Method::WriteString),
      file_(file)
{
}

void OutputChannel::write(std::string_view bytes)
{
    if (failed)
        return;
    errno = 0;
    if (fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
        failed = true;
        error = errno != 0 ? errno : EIO;
        return;
    }
    written += bytes.size();
}

} // namespace command
