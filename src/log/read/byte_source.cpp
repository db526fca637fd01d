/*
 * Both sources hand out bytes in pieces of the caller's size and count down what is left, until a
 * read gives 0.
 */
#include "log/read/byte_source.h"

#include "log/read/platform.h"

#include <algorithm>
#include <cstring>

namespace cvtlog::reader {

std::size_t MemorySource::read(char *to, std::size_t count)
{
    count = std::min(count, m_bytes.size());
    if (count == 0)
        return 0;
    std::memcpy(to, m_bytes.data(), count);
    m_bytes.remove_prefix(count);
    return count;
}

std::size_t FileSource::read(char *to, std::size_t count)
{
    // Compared in 64 bits, so that a rest too large for size_t is not cut short first.
    count = std::size_t(std::min<std::uint64_t>(count, m_left));
    if (count == 0)
        return 0;
    const std::ptrdiff_t got = m_file.read(to, count);
    if (got < 0) {
        m_error = QStringLiteral("cannot read: %1").arg(m_file.error());
        return 0;
    }
    // A short read takes off only what came; the next call goes on from there.
    m_left -= std::uint64_t(got);
    return std::size_t(got);
}

} // namespace cvtlog::reader
