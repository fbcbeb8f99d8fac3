// StringArray's Sort against a model, on arrays large and shaped enough for every
// path of the sort. The input builds one array from single items and runs of
// rising, falling or equal texts (two runs make an organ pipe, which splits
// lopsidedly at every level), edits it, and sorts it either way, sometimes while
// the host's comparison answers from a table in the input and so contradicts
// itself. After every call the array holds exactly the model's handles, each
// string one reference per slot plus the script's own; a sort under the host's
// order leaves the texts in order, one under a contradictory comparison only
// reorders them.
#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "array_checks.h"
#include "fuzz_check.h"
#include "fuzz_input.h"

using namespace plughost;

namespace {

constexpr size_t kMaxItems = 2000; // larger arrays only cost time
constexpr size_t kMaxAnswers = 16;

// Five digits, so that the bytewise order is the numeric order.
std::string numbered(uint32_t value)
{
    std::string digits = std::to_string(value % 100000);
    return std::string(5 - digits.size(), '0') + digits;
}

class Script {
public:
    explicit Script(FuzzInput &in) : in_(in) {}

    ~Script() { host().faults.compareOverride = nullptr; }

    void run()
    {
        array_ = host().create("StringArray", "Constructor()");
        while (!in_.exhausted()) {
            step();
            check();
        }
    }

private:
    // A new string the script holds for as long as it runs; nil when wanted.
    HostString new_string(const std::string &text)
    {
        strings_.push_back(host().string(text));
        return strings_.back().get();
    }

    void append(HostString s)
    {
        array_.call("Append(item as String)", s);
        items_.push_back(s);
    }

    void append_run()
    {
        uint32_t value = in_.byte();
        value |= static_cast<uint32_t>(in_.byte()) << 8;
        const int32_t step = static_cast<int32_t>(in_.below(3)) - 1; // falling, equal or rising
        for (uint32_t n = in_.byte(); n > 0 && items_.size() < kMaxItems; --n) {
            append(new_string(numbered(value)));
            value += static_cast<uint32_t>(step);
        }
    }

    void sort()
    {
        const bool ascending = in_.flag();
        array_.call("Sort(ascending as Boolean)", ascending);
        const StringArrayData &r = array_record(array_);
        std::vector<HostString> sorted(r.items, r.items + std::max(r.count, 0));
        require_reordered(items_, sorted);
        if (!host().faults.compareOverride)
            require_ordered(sorted, ascending);
        items_ = sorted;
    }

    // From now on the comparison answers -1, 0 or 1 in turn from a table of the
    // input, or the host's own order again.
    void choose_comparison()
    {
        const std::string table = in_.bytes(in_.below(kMaxAnswers + 1));
        if (table.empty()) {
            host().faults.compareOverride = nullptr;
            return;
        }
        answers_.clear();
        for (char c : table)
            answers_.push_back(static_cast<int32_t>(static_cast<unsigned char>(c) % 3) - 1);
        next_ = 0;
        host().faults.compareOverride = [this](HostString, HostString) { return answers_[next_++ % answers_.size()]; };
    }

    int32_t count() const { return static_cast<int32_t>(items_.size()); }

    void step()
    {
        switch (in_.below(7)) {
        case 0: // a single item, nil now and then
            if (items_.size() < kMaxItems)
                append(in_.below(8) == 0 ? kNilString : new_string(in_.bytes(in_.below(4))));
            break;
        case 1: append_run(); break;
        case 2: sort(); break;
        case 3: { // a swap disturbs a sorted array a little
            int32_t x = in_.integer_near(count());
            int32_t y = in_.integer_near(count());
            array_.call("Swap(elementA as Integer,elementB as Integer)", x, y);
            if (x >= 0 && x < count() && y >= 0 && y < count())
                std::swap(items_[x], items_[y]);
            break;
        }
        case 4: { // a run removed, cut at the end
            int32_t where = in_.integer_near(count());
            int32_t n = in_.integer_near(count());
            array_.call("Remove(where as Integer,count as Integer)", where, n);
            if (where >= 0 && where < count() && n >= 0) {
                int64_t end = std::min<int64_t>(static_cast<int64_t>(where) + n, count());
                items_.erase(items_.begin() + where, items_.begin() + end);
            }
            break;
        }
        case 5: { // an item inserted, at the end when past it
            int32_t where = in_.integer_near(count());
            std::string text = in_.bytes(in_.below(4));
            if (items_.size() >= kMaxItems)
                break;
            HostString s = new_string(text);
            array_.call("Insert(where as Integer,item as String)", where, s);
            if (where >= count())
                items_.push_back(s);
            else if (where >= 0)
                items_.insert(items_.begin() + where, s);
            break;
        }
        case 6: choose_comparison(); break;
        }
    }

    void check() const
    {
        const StringArrayData &r = array_record(array_);
        require(r.count == count(), "count differs from the model");
        require(std::equal(items_.begin(), items_.end(), r.items), "items differ from the model");
        std::unordered_map<HostString, int> references;
        for (const String &s : strings_)
            references[s.get()] += 1;
        for (HostString s : items_)
            if (s != kNilString)
                references[s] += 1;
        require_references(references, 1);
    }

    FuzzInput &in_;
    Object array_;
    std::vector<String> strings_; // every string made, each holding the script's reference
    std::vector<HostString> items_;
    std::vector<int32_t> answers_;
    size_t next_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return run_input("KpStringArray", data, size, [](FuzzInput &in) { Script(in).run(); });
}
