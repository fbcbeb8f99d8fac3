// A fuzz input read as a sequence of choices. Every choice takes bytes from the
// front; an exhausted input answers zeros, so any byte string is a valid script.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class FuzzInput {
public:
    FuzzInput(const uint8_t *data, size_t size) : data_(data), size_(size) {}

    bool exhausted() const { return position_ >= size_; }
    size_t remaining() const { return size_ - position_; }

    uint8_t byte() { return position_ < size_ ? data_[position_++] : 0; }
    bool flag() { return (byte() & 1) != 0; }

    uint32_t u32()
    {
        uint32_t value = 0;
        for (int shift = 0; shift < 32; shift += 8)
            value |= static_cast<uint32_t>(byte()) << shift;
        return value;
    }

    // 0 … n − 1 (n ≥ 1); one byte for small ranges, four for larger ones.
    uint32_t below(uint32_t n) { return (n <= 256 ? byte() : u32()) % n; }

    // Mostly a value in −1 … limit + 1, sometimes one at the edges of a 32-bit
    // Integer, where refusals and overflows live.
    int32_t integer_near(int32_t limit)
    {
        static const int32_t kEdges[] = {INT32_MIN, INT32_MIN + 1, -2, -65536, INT32_MAX, INT32_MAX - 1, 65536};
        uint8_t b = byte();
        if (b >= 256 - 7)
            return kEdges[b - (256 - 7)];
        return static_cast<int32_t>(b % (static_cast<uint32_t>(limit) + 3)) - 1;
    }

    // Up to n bytes, fewer when the input ends.
    std::string bytes(size_t n)
    {
        n = n < remaining() ? n : remaining();
        std::string s(reinterpret_cast<const char *>(data_ + position_), n);
        position_ += n;
        return s;
    }

private:
    const uint8_t *data_;
    size_t size_;
    size_t position_ = 0;
};
