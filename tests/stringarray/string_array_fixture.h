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

// Where the platform allows it, a scope in which large allocations fail: the address
// space is capped a little above what the process already uses.
#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__)
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

class MemoryCap {
public:
    static constexpr bool kAvailable = true;
    MemoryCap()
    {
        getrlimit(RLIMIT_AS, &saved_);
        rlimit cap = saved_;
        cap.rlim_cur = address_space_in_use() + (64u << 20);
        setrlimit(RLIMIT_AS, &cap);
    }
    ~MemoryCap() { setrlimit(RLIMIT_AS, &saved_); }
    MemoryCap(const MemoryCap &) = delete;
    MemoryCap &operator=(const MemoryCap &) = delete;

private:
    static rlim_t address_space_in_use()
    {
        unsigned long pages = 0;
        if (FILE *f = fopen("/proc/self/statm", "r")) {
            if (fscanf(f, "%lu", &pages) != 1)
                pages = 0;
            fclose(f);
        }
        return static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
    }
    rlimit saved_{};
};
#else
class MemoryCap {
public:
    static constexpr bool kAvailable = false;
    MemoryCap() {}  // user-provided, so that an unused cap is no warning
    ~MemoryCap() {}
};
#endif

// An allocation this large fails under MemoryCap.
constexpr int32_t kHugeSlotCount = 100'000'000;
