// Shared by the StringArray suites: the plug-in loaded once, arrays built from
// texts, and their contents read back through the methods.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "string_array.h"

class StringArrayTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        load_plugin_once("KpStringArray");
    }

    plughost::Object array(const std::vector<std::string> &texts = {})
    {
        plughost::Object a = host.create("StringArray", "Constructor()");
        for (const std::string &t : texts)
            append(a, t);
        return a;
    }

    void append(const plughost::Object &a, const std::string &text)
    {
        a.call("Append(item as String)", host.string(text));
    }

    static int32_t count(const plughost::Object &a) { return a.call<int32_t>("Count() as Integer"); }

    static plughost::String item(const plughost::Object &a, int32_t n)
    {
        return a.call<plughost::String>("Item(n as Integer) as String", n);
    }

    // Every item's handle, in order (each String holds one reference of its own).
    static std::vector<plughost::String> items(const plughost::Object &a)
    {
        std::vector<plughost::String> all;
        for (int32_t i = 0, n = count(a); i < n; ++i)
            all.push_back(item(a, i));
        return all;
    }

    // Every item's text, nil items as std::nullopt.
    static std::vector<std::optional<std::string>> texts(const plughost::Object &a)
    {
        std::vector<std::optional<std::string>> all;
        for (const plughost::String &s : items(a))
            all.push_back(s.is_nil() ? std::nullopt : std::optional<std::string>(s.str()));
        return all;
    }

    // The instance record, for the growth rule only.
    static const StringArrayData &record(const plughost::Object &a)
    {
        auto *object = static_cast<char *>(static_cast<void *>(a.get()));
        return *reinterpret_cast<const StringArrayData *>(object + plughost::Host::kInstanceOffset);
    }
};

using Texts = std::vector<std::optional<std::string>>;

// An allocation of this many slots fails under a MemoryCap that holds.
constexpr int32_t kHugeSlotCount = 100'000'000;

// Where the platform allows it, a scope in which large allocations fail: the address
// space is capped a little above what the process already uses. A test relies on the
// cap only once it is proved: unheld() is null only when an allocation of
// kHugeSlotCount slots fails inside it, and otherwise says why the test must skip.
// qemu-user takes RLIMIT_AS and does nothing with it; there the emulator's reserved
// address space (QEMU_RESERVED_VA, set for this suite's emulated runs) is the cap.
#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__)
#include <cstdlib>
#include <fstream>
#include <sys/resource.h>
#include <unistd.h>

class MemoryCap {
public:
    MemoryCap()
    {
        getrlimit(RLIMIT_AS, &saved_);
        rlimit cap = saved_;
        cap.rlim_cur = address_space_in_use() + (64u << 20);
        setrlimit(RLIMIT_AS, &cap);
        holds_ = allocation_fails(static_cast<size_t>(kHugeSlotCount) * sizeof(void *));
    }
    ~MemoryCap() { setrlimit(RLIMIT_AS, &saved_); }
    MemoryCap(const MemoryCap &) = delete;
    MemoryCap &operator=(const MemoryCap &) = delete;

    const char *unheld() const
    {
        return holds_ ? nullptr
                      : "the address-space cap does not hold here (qemu-user ignores RLIMIT_AS; "
                        "QEMU_RESERVED_VA bounds it)";
    }

private:
    static rlim_t address_space_in_use()
    {
        uint64_t pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        return static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
    }
    static bool allocation_fails(size_t bytes)
    {
        void *volatile block = std::malloc(bytes);
        const bool failed = block == nullptr;
        std::free(block);
        return failed;
    }
    rlimit saved_{};
    bool holds_ = false;
};
#else
class MemoryCap {
public:
    MemoryCap() {} // user-provided, so that an unused cap is no warning
    ~MemoryCap() {}
    const char *unheld() const { return "no way to make large allocations fail here"; }
};
#endif
