#pragma once

#include <cstddef>
#include <string_view>
#include <utility>

namespace cvtlog::reader {

// A growable byte buffer with the parser's padding after its bytes, zeroed: the parser
// may read that far, and its bytes must not look like part of the document.
class ByteBuffer
{
public:
    ByteBuffer() = default;
    ~ByteBuffer();
    ByteBuffer(const ByteBuffer &) = delete;
    ByteBuffer &operator=(const ByteBuffer &) = delete;
    ByteBuffer(ByteBuffer &&other) noexcept { swap(other); }
    ByteBuffer &operator=(ByteBuffer &&other) noexcept
    {
        swap(other);
        return *this;
    }
    void swap(ByteBuffer &other) noexcept
    {
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
    }

    char *data() const { return m_data; }
    std::size_t size() const { return m_size; }
    // Bytes that may be read from data(): the size and the padding.
    std::size_t capacity() const { return m_capacity; }
    std::string_view view() const { return {m_data, m_size}; }

    // Keeps the bytes before size; throws std::bad_alloc.
    void resize(std::size_t size);
    void append(const char *bytes, std::size_t count);
    void assign(const char *bytes, std::size_t count);

private:
    char *m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

} // namespace cvtlog::reader
