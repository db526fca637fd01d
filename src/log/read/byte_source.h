#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace cvtlog::platform {
class InputFile;
}

namespace cvtlog::reader {

// Where the bytes of a log come from, front to back.
class ByteSource
{
public:
    virtual ~ByteSource() = default;
    // Up to count bytes into to; 0 at the end, or on an error, which error() then says.
    virtual std::size_t read(char *to, std::size_t count) = 0;
    const QString &error() const { return m_error; }

protected:
    QString m_error;
};

// A document already in memory.
class MemorySource : public ByteSource
{
public:
    explicit MemorySource(std::string_view bytes) : m_bytes(bytes) {}
    std::size_t read(char *to, std::size_t count) override;

private:
    std::string_view m_bytes;
};

// A regular file up to the size it had when it was opened: it may shrink while it is
// read, and what was read is what gets parsed.
class FileSource : public ByteSource
{
public:
    FileSource(platform::InputFile &file, std::uint64_t size) : m_file(file), m_left(size) {}
    std::size_t read(char *to, std::size_t count) override;

private:
    platform::InputFile &m_file;
    std::uint64_t m_left;
};

} // namespace cvtlog::reader
