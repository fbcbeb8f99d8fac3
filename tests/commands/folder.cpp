/*
 * Builds a scratch folder on disk, fills it with files of chosen contents, modes, times, owners
 * and links, and reads back what is there afterwards. A Folder object creates its directory when
 * constructed and removes it when destroyed, so nothing in it outlives the object. Names given to
 * the methods are relative and are joined to the one stored path, while entries() turns the whole
 * tree into a map that two runs can be compared by. The free functions at the end supply unique
 * temporary paths, whole-file reads and test names.
 */
#include "folder.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <sys/stat.h>

#if defined(_WIN32)
#include <sys/utime.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace command_test {

namespace {

std::string kind_of(const fs::path &p)
{
    std::error_code e;
    const fs::file_status s = fs::symlink_status(p, e);
    // The link test works on the unfollowed status, so a dangling link still reports its target
    // text.
    if (fs::is_symlink(s))
        return "link -> " + fs::read_symlink(p, e).generic_string();
    if (fs::is_directory(s))
        return "folder";
    if (fs::is_regular_file(s))
        return "file";
    return "other";
}

// Removes a folder a row may have left read-only (Windows refuses to remove read-only files).
void remove_tree(const std::string &path)
{
    // Errors are ignored because this is also called on a path that does not exist yet. Owner bits
    // are added to a folder before the iterator descends into it; links are skipped, since
    // changing permissions would follow them to files outside the tree.
    std::error_code ignored;
    for (auto it = fs::recursive_directory_iterator(path, ignored);
         !ignored && it != fs::recursive_directory_iterator(); it.increment(ignored))
        if (!it->is_symlink(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path, ignored);
}

} // namespace

Folder::Folder(const std::string &label) : path_(temporary_name("commands", label))
{
    // Process ids are reused, so an earlier run may have left a folder of this very name.
    remove_tree(path_);
    fs::create_directories(path_);
}

Folder::~Folder() { remove_tree(path_); }

std::string Folder::path(const std::string &name) const { return (fs::path(path_) / name).string(); }

void Folder::write(const std::string &name, const std::string &bytes) const
{
    // Binary mode keeps Windows from turning each "\n" into "\r\n".
    std::ofstream out(path(name), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path(name));
}

std::string Folder::read(const std::string &name) const { return read_file(path(name)); }

void Folder::make_folder(const std::string &name) const { fs::create_directories(path(name)); }

void Folder::symlink(const std::string &target, const std::string &name) const
{
    // The target is stored as given, so a relative one is resolved from the link's own folder:
    // "../x" in "d/l" reaches the top-level x. A hard link instead needs the real path of an
    // existing file.
    fs::create_symlink(target, path(name));
}

void Folder::hard_link(const std::string &target, const std::string &name) const
{
    fs::create_hard_link(path(target), path(name));
}

void Folder::set_mode(const std::string &name, uint32_t mode) const
{
    fs::permissions(path(name), static_cast<fs::perms>(mode), fs::perm_options::replace);
}

void Folder::set_times(const std::string &name, int64_t accessed, int64_t modified) const
{
#if defined(_WIN32)
    struct __utimbuf64 times = {accessed, modified};
    _utime64(path(name).c_str(), &times);
#else
    const struct timespec times[2] = {{static_cast<time_t>(accessed), 0}, {static_cast<time_t>(modified), 0}};
    utimensat(AT_FDCWD, path(name).c_str(), times, AT_SYMLINK_NOFOLLOW);
#endif
}

void Folder::set_owner(const std::string &name, int64_t owner, int64_t group) const
{
#if defined(_WIN32)
    (void)name;
    (void)owner;
    (void)group;
#else
    if (lchown(path(name).c_str(), static_cast<uid_t>(owner), static_cast<gid_t>(group)) != 0) {
        // Not permitted: the file stays the caller's, for plughost and the peer alike.
    }
#endif
}

void Folder::give_to(int64_t user) const
{
    // The empty name joins to the folder itself, which entries() does not list. The one id serves
    // as both user and group.
    set_owner("", user, user);
    for (const auto &[name, entry] : entries())
        set_owner(name, user, user);
}

void Folder::sparse(const std::string &name, uint64_t size, const std::map<uint64_t, char> &marks) const
{
    {
        std::ofstream create(path(name), std::ios::binary | std::ios::trunc);
    }
    fs::resize_file(path(name), size);
    // Opening with both in and out keeps the resized file; out alone would truncate it to nothing.
    // A mark at or past `size` would lengthen the file.
    std::fstream out(path(name), std::ios::binary | std::ios::in | std::ios::out);
    for (const auto &[offset, byte] : marks) {
        out.seekp(static_cast<std::streamoff>(offset));
        out.put(byte);
    }
    if (!out)
        throw std::runtime_error("cannot make " + path(name));
}

std::map<std::string, Entry> Folder::entries() const
{
    std::map<std::string, Entry> all;
    std::error_code e;
    for (auto it = fs::recursive_directory_iterator(path_); it != fs::recursive_directory_iterator(); ++it) {
        Entry entry;
        entry.kind = kind_of(it->path());
        if (entry.kind == "file" || entry.kind == "folder") {
            struct stat st;
            // The times are taken before the contents are read below, because reading may move the
            // access time. Folders keep zero times, so comparisons do not depend on when their
            // contents changed.
            if (stat(it->path().string().c_str(), &st) == 0) {
                entry.mode = st.st_mode & 0777;
                if (entry.kind == "file") {
                    entry.modified = st.st_mtime;
                    entry.accessed = st.st_atime;
                }
#if !defined(_WIN32)
                entry.owner = st.st_uid;
                entry.group = st.st_gid;
#endif
            }
        }
        // Lexically: the name itself, never where a link leads.
        const fs::path name = it->path().lexically_relative(path_);
        if (entry.kind == "file")
            entry.bytes = read(name.string());
        all[name.generic_string()] = entry;
    }
    return all;
}

bool Folder::has(const std::string &name) const
{
    std::error_code e;
    return fs::symlink_status(path(name), e).type() != fs::file_type::not_found && !e;
}

std::string Folder::leftovers() const
{
    std::string names;
    std::error_code e;
    for (auto it = fs::recursive_directory_iterator(path_, e); !e && it != fs::recursive_directory_iterator();
         it.increment(e))
        if (it->path().filename().string().rfind(".plughost-", 0) == 0)
            names += it->path().lexically_relative(path_).generic_string() + " ";
    return names;
}

unsigned long process_id()
{
#if defined(_WIN32)
    return GetCurrentProcessId();
#else
    return static_cast<unsigned long>(getpid());
#endif
}

std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string temporary_name(const std::string &kind, const std::string &label)
{
    static int serial = 0;
    // With process id 4242, the first Folder labelled "ours" gets kp-commands-4242-1-ours.
    const std::string name = "kp-" + kind + "-" + std::to_string(process_id()) + "-" + std::to_string(++serial) + "-" +
                             label;
    return (fs::temp_directory_path() / name).string();
}

std::string case_name(const char *description)
{
    std::string name;
    // isalnum is undefined for negative values, hence the cast. Different descriptions can give
    // one name: "a-b" and "a b" both become a_b.
    for (const char *c = description; *c; ++c)
        name += isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

bool running_as_root()
{
#if defined(_WIN32)
    return false;
#else
    return geteuid() == 0;
#endif
}

} // namespace command_test
