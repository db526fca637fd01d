#include "log/read/platform.h"

#include "log/text_encoding.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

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

bool escapedByte(QChar c)
{
    return c.unicode() >= 0xDC80 && c.unicode() <= 0xDCFF;
}

// The bytes of the file name that path stands for.
//
// A path from decodeFileName() holds them all. Qt decodes a file name that is not valid UTF-8 (a name written in a legacy 8-bit code
// page, say) with U+FFFD for every byte it cannot decode, so QFile::encodeName() does not
// give the name on disk back. Where path holds U+FFFD and QFile::encodeName(path) names
// nothing, each part of the path holding U+FFFD is looked up in its folder among the
// names that QFile::decodeName() turns into that part; a part that matches no name, or
// several, stays as encodeName() gives it.
QByteArray nativeFileName(const QString &path)
{
    if (std::any_of(path.begin(), path.end(), escapedByte))
        return encodeFileName(path);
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

QString decodeFileName(const QByteArray &name)
{
    QString decoded;
    decoded.reserve(name.size());
    for (qsizetype i = 0; i < name.size();) {
        const std::size_t length = utf8_sequence_length(name.constData(), std::size_t(i), std::size_t(name.size()));
        if (length == 0) {
            decoded += QChar(char16_t(0xDC00 + static_cast<unsigned char>(name[i])));
            ++i;
        } else {
            decoded += QString::fromUtf8(name.constData() + i, qsizetype(length));
            i += qsizetype(length);
        }
    }
    return decoded;
}

QStringList commandLinePaths(int argc, char *argv[])
{
    QStringList paths;
    for (int i = 1; i < argc; ++i)
        paths << decodeFileName(QByteArray(argv[i]));
    return paths;
}

QByteArray encodeFileName(const QString &name)
{
    if (!std::any_of(name.begin(), name.end(), escapedByte))
        return QFile::encodeName(name);
    QByteArray encoded;
    qsizetype run = 0; // start of the characters not yet encoded
    for (qsizetype i = 0; i <= name.size(); ++i) {
        if (i < name.size() && !escapedByte(name[i]))
            continue;
        encoded += name.mid(run, i - run).toUtf8();
        if (i < name.size())
            encoded += char(name[i].unicode() - 0xDC00);
        run = i + 1;
    }
    return encoded;
}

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

namespace {

// A small file of the system's whole (up to 64 KiB); empty where it cannot be read.
std::string smallFile(const std::string &path)
{
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0)
        return {};
    std::string text(64 << 10, '\0');
    std::size_t size = 0;
    while (size < text.size()) {
        const ssize_t got = ::read(file.get(), text.data() + size, text.size() - size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        size += std::size_t(got);
    }
    text.resize(size);
    return text;
}

// The number a cgroup file holds into value; false for "max", a limit too large to be one,
// or no such file.
bool cgroupNumber(const std::string &path, std::uint64_t *value)
{
    const std::string text = smallFile(path);
    if (text.empty() || text[0] < '0' || text[0] > '9')
        return false;
    *value = std::strtoull(text.c_str(), nullptr, 10);
    // cgroup v1 writes "no limit" as the largest page-aligned 63-bit number.
    return *value < (std::uint64_t(1) << 62);
}

// The least of limit less usage over folder and the folders above it up to root.
std::uint64_t leftUnder(const std::string &root, std::string folder, const char *limitFile, const char *usageFile)
{
    std::uint64_t least = 0;
    bool any = false;
    while (true) {
        std::uint64_t limit = 0;
        std::uint64_t usage = 0;
        const std::string dir = root + folder;
        if (cgroupNumber(dir + "/" + limitFile, &limit)) {
            if (!cgroupNumber(dir + "/" + usageFile, &usage))
                usage = 0;
            const std::uint64_t left = limit > usage ? limit - usage : 1;
            least = any ? std::min(least, left) : left;
            any = true;
        }
        if (folder.empty() || folder == "/")
            break;
        folder.erase(folder.find_last_of('/'));
    }
    return least;
}

} // namespace

std::uint64_t memoryLeftInCgroups(const std::string &procSelfCgroup, const std::string &root)
{
    std::uint64_t least = 0;
    const auto take = [&](std::uint64_t left) {
        if (left)
            least = least ? std::min(least, left) : left;
    };
    std::size_t begin = 0;
    while (begin < procSelfCgroup.size()) {
        std::size_t end = procSelfCgroup.find('\n', begin);
        if (end == std::string::npos)
            end = procSelfCgroup.size();
        // hierarchy-ID:controllers:path
        const std::string line = procSelfCgroup.substr(begin, end - begin);
        begin = end + 1;
        const std::size_t first = line.find(':');
        const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos)
            continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        std::string path = line.substr(second + 1);
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        if (path == "/")
            path.clear();
        if (line.compare(0, first, "0") == 0 && controllers.empty()) {
            take(leftUnder(root, path, "memory.max", "memory.current"));
        } else if (("," + controllers + ",").find(",memory,") != std::string::npos) {
            take(leftUnder(root + "/memory", path, "memory.limit_in_bytes", "memory.usage_in_bytes"));
        }
    }
    return least;
}

std::uint64_t availableMemory()
{
    std::uint64_t least = 0;
    const auto take = [&](std::uint64_t left) {
        if (left)
            least = least ? std::min(least, left) : left;
    };
#ifdef __linux__
    const std::string meminfo = smallFile("/proc/meminfo");
    if (const std::size_t line = meminfo.find("MemAvailable:"); line != std::string::npos)
        take(std::strtoull(meminfo.c_str() + line + 13, nullptr, 10) * 1024);
    take(memoryLeftInCgroups(smallFile("/proc/self/cgroup"), "/sys/fs/cgroup"));
    rlimit addressSpace {};
    if (::getrlimit(RLIMIT_AS, &addressSpace) == 0 && addressSpace.rlim_cur != RLIM_INFINITY) {
        const std::uint64_t used =
            std::strtoull(smallFile("/proc/self/statm").c_str(), nullptr, 10) * std::uint64_t(::sysconf(_SC_PAGESIZE));
        take(addressSpace.rlim_cur > used ? addressSpace.rlim_cur - used : 1);
    }
#endif
    return least;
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
