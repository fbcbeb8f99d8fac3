#include "zstream_support.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace fs = std::filesystem;

void ZStreamTest::SetUp()
{
    HostTest::SetUp();
    load_plugin_once("KpZStream");
}

std::string read_all(const plughost::Object &stream, int32_t piece)
{
    std::string out;
    for (;;) {
        plughost::String s = stream.call<plughost::String>(kRead, piece);
        if (s.is_nil() || s.view().empty())
            return out;
        out += s.view();
    }
}

TempPath::TempPath(const std::string &suffix)
{
    static std::atomic<int> serial{0};
#if defined(_WIN32)
    const long pid = 0;
#else
    const long pid = static_cast<long>(getpid());
#endif
    path_ = (fs::temp_directory_path() /
             ("kp-zstream-" + std::to_string(pid) + "-" + std::to_string(++serial) + suffix))
                .string();
}

TempPath::~TempPath()
{
    std::error_code ignored;
    fs::remove(path_, ignored);
}

bool have_program(const char *program)
{
#if defined(_WIN32)
    (void)program;
    return false;
#else
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
#endif
}
