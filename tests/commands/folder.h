// A fresh folder for one run of a command, and what the tests ask of its files.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace command_test {

// What a name in the folder is: "file", "link -> TARGET", "folder", or "other".
struct Entry {
    std::string kind;
    uint32_t mode = 0;    // the permission bits
    int64_t modified = 0; // seconds
    int64_t accessed = 0; // seconds
    int64_t owner = -1;   // user and group ids (none on Windows)
    int64_t group = -1;
    std::string bytes; // a file's contents
    bool operator==(const Entry &) const = default;
};

class Folder {
public:
    explicit Folder(const std::string &label);
    ~Folder();
    Folder(const Folder &) = delete;
    Folder &operator=(const Folder &) = delete;

    const std::string &path() const { return path_; }
    std::string path(const std::string &name) const;

    void write(const std::string &name, const std::string &bytes) const;
    std::string read(const std::string &name) const;
    void make_folder(const std::string &name) const;
    void symlink(const std::string &target, const std::string &name) const;
    void hard_link(const std::string &target, const std::string &name) const;
    void set_mode(const std::string &name, uint32_t mode) const;
    void set_times(const std::string &name, int64_t accessed, int64_t modified) const;
    // Gives the file to another user and group where that is permitted (root only).
    void set_owner(const std::string &name, int64_t owner, int64_t group) const;
    // Gives the folder and all in it to another user (root only).
    void give_to(int64_t user) const;
    // A file of `size` bytes that takes no room: zeros, with `marks` written at their offsets.
    void sparse(const std::string &name, uint64_t size, const std::map<uint64_t, char> &marks = {}) const;

    // Every name under the folder (relative, '/' between parts) and what it is.
    std::map<std::string, Entry> entries() const;
    bool has(const std::string &name) const; // the name itself, a dangling link included
    // Names of temporaries a command left behind.
    std::string leftovers() const;

private:
    std::string path_;
};

// True when the tests run as root, where permission rows prove nothing.
bool running_as_root();

unsigned long process_id();

// The bytes of the file at `path` (empty when it cannot be read).
std::string read_file(const std::string &path);

// A name in the system's temporary folder that no other name this process asks for
// has: kp-KIND-PROCESS-SERIAL-LABEL.
std::string temporary_name(const std::string &kind, const std::string &label);

// A test name made of a case's description: letters and digits, '_' for the rest.
std::string case_name(const char *description);

} // namespace command_test
