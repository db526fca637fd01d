#include "log/read/platform.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace cvtlog::platform {
namespace {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool exists(const QByteArray &name)
{
    struct stat info;
    return ::lstat(name.constData(), &info) == 0;
}

// The one entry of folder whose name decodes to part, or part encoded when there is none
// or more than one.
QByteArray entryDecodingTo(const QByteArray &folder, const QString &part)
{
    const std::unique_ptr<DIR, int (*)(DIR *)> dir(::opendir(folder.isEmpty() ? "." : folder.constData()), ::closedir);
    QByteArray found;
    int matches = 0;
    if (dir) {
        while (const dirent *entry = ::readdir(dir.get())) {
            const QByteArray name(entry->d_name);
            if (QFile::decodeName(name) == part) {
                found = name;
                ++matches;
            }
        }
    }
    return matches == 1 ? found : QFile::encodeName(part);
}

// The bytes of the file name that path stands for.
//
// Qt decodes a file name that is not valid UTF-8 (a name written in a legacy 8-bit code
// page, say) with U+FFFD for every byte it cannot decode, so QFile::encodeName() does not
// give the name on disk back. Where path holds U+FFFD and QFile::encodeName(path) names
// nothing, each part of the path holding U+FFFD is looked up in its folder among the
// names that QFile::decodeName() turns into that part; a part that matches no name, or
// several, stays as encodeName() gives it.
QByteArray nativeFileName(const QString &path)
{
    const QByteArray encoded = QFile::encodeName(path);
    if (!path.contains(QChar::ReplacementCharacter) || exists(encoded))
        return encoded;
    QByteArray resolved;
    const QStringList parts = path.split(QLatin1Char('/'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString &part = parts.at(i);
        if (i > 0)
            resolved += '/';
        if (part.contains(QChar::ReplacementCharacter))
            resolved += entryDecodingTo(resolved, part);
        else
            resolved += QFile::encodeName(part);
    }
    return resolved;
}

FileKind kindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return FileKind::Regular;
    if (S_ISDIR(mode))
        return FileKind::Folder;
    if (S_ISFIFO(mode))
        return FileKind::NamedPipe;
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return FileKind::Device;
    if (S_ISSOCK(mode))
        return FileKind::Socket;
    return FileKind::Other;
}

// An open file descriptor, closed when it goes.
class FileDescriptor
{
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;

    int get() const { return m_fd; }

private:
    int m_fd = -1;
};

std::size_t wholePages(std::size_t bytes)
{
    constexpr std::size_t page = 4096;
    return (bytes + page - 1) & ~(page - 1);
}

} // namespace

InputFile::~InputFile()
{
    if (m_handle >= 0)
        ::close(int(m_handle));
}

bool InputFile::open(const QString &path)
{
    const int fd = ::open(nativeFileName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        m_error = systemError(errno);
        return false;
    }
    m_handle = fd;
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        m_error = systemError(errno);
        return false;
    }
    m_kind = kindOf(info.st_mode);
    m_size = std::uint64_t(info.st_size);
    return true;
}

std::ptrdiff_t InputFile::read(char *to, std::size_t count)
{
    while (true) {
        const ssize_t got = ::read(int(m_handle), to, count);
        if (got >= 0)
            return got;
        if (errno != EINTR) {
            m_error = systemError(errno);
            return -1;
        }
    }
}

std::uint64_t availableMemory()
{
#ifdef __linux__
    const FileDescriptor meminfo(::open("/proc/meminfo", O_RDONLY | O_CLOEXEC));
    if (meminfo.get() < 0)
        return 0;
    char text[4096];
    const ssize_t got = ::read(meminfo.get(), text, sizeof text - 1);
    if (got <= 0)
        return 0;
    text[got] = '\0';
    const char *line = std::strstr(text, "MemAvailable:");
    if (!line)
        return 0;
    return std::strtoull(line + 13, nullptr, 10) * 1024;
#else
    return 0;
#endif
}

void *allocatePages(std::size_t bytes)
{
    void *data = ::mmap(nullptr, wholePages(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return data == MAP_FAILED ? nullptr : data;
}

void freePages(void *data, std::size_t bytes) noexcept
{
    ::munmap(data, wholePages(bytes));
}

void adviseHugePages([[maybe_unused]] void *data, [[maybe_unused]] std::size_t bytes)
{
#ifdef __linux__
    constexpr std::uintptr_t hugePage = std::uintptr_t(2) << 20;
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(data) + hugePage - 1) & ~(hugePage - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(hugePage - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
#endif
}

bool populateForWriting([[maybe_unused]] void *data, [[maybe_unused]] std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    // Whole pages only: the first and last may be shared with other memory.
    constexpr std::uintptr_t page = 4096;
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(page - 1);
    return end <= begin || ::madvise(reinterpret_cast<void *>(begin), end - begin, MADV_POPULATE_WRITE) == 0;
#else
    return false;
#endif
}

const char *findLastByte(const char *data, std::size_t length, char byte)
{
    return static_cast<const char *>(::memrchr(data, byte, length));
}

} // namespace cvtlog::platform
