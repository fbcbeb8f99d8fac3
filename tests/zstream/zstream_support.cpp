#include "zstream_support.h"

#include <cstdlib>
#include <filesystem>

#include "files.h"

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

TempPath::TempPath(const std::string &suffix) { path_ = unique_temp_path("kp-zstream") + suffix; }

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
