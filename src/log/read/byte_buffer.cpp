/*
 * Growing, filling and refilling all pass through resize(), the one place that allocates and that
 * zeroes the padding behind the last byte.
 */
#include "log/read/byte_buffer.h"

#include <simdjson.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace cvtlog::reader {

ByteBuffer::~ByteBuffer()
{
    std::free(m_data);
}

void ByteBuffer::resize(std::size_t size)
{
    if (size + simdjson::SIMDJSON_PADDING > m_capacity) {
        const std::size_t capacity = std::max(size + simdjson::SIMDJSON_PADDING, m_capacity + m_capacity / 2);
        // A failed realloc leaves the old block alone, so the members change only after the check
        // and the buffer keeps its content.
        char *data = static_cast<char *>(std::realloc(m_data, capacity));
        if (!data)
            throw std::bad_alloc();
        m_data = data;
        m_capacity = capacity;
    }
    m_size = size;
    std::memset(m_data + m_size, 0, simdjson::SIMDJSON_PADDING);
}

void ByteBuffer::append(const char *bytes, std::size_t count)
{
    if (count == 0)
        return;
    // The old end, taken before resize() moves m_size. The bytes must not lie in this buffer,
    // whose block may move.
    const std::size_t at = m_size;
    resize(m_size + count);
    std::memcpy(m_data + at, bytes, count);
}

void ByteBuffer::assign(const char *bytes, std::size_t count)
{
    resize(0);
    append(bytes, count);
}

} // namespace cvtlog::reader
