#pragma once

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <string>

// Everything the reading library asks of the operating system. Each system has one
// source file behind this header (platform_posix.cpp here); nothing else in src/log
// includes a system header, so that another system needs that one file and no other.
namespace cvtlog::platform {

// A file name as the system hands it over (a command-line argument, an entry of a folder)
// as a QString that gives the same bytes back to encodeFileName(): valid UTF-8 decoded,
// every other byte kept as a lone surrogate U+DC80..U+DCFF, as Python's surrogateescape
// keeps it. Two names that differ only in such bytes stay apart; shown, such a byte is
// a replacement character.
QString decodeFileName(const QByteArray &name);
// The bytes of the name decodeFileName() made name from; any other string as
// QFile::encodeName() gives it.
QByteArray encodeFileName(const QString &name);
// The program's arguments after its name, decoded as above where they are bytes.
QStringList commandLinePaths(int argc, char *argv[]);

// What a path names, as far as the messages tell kinds apart.
enum class FileKind { Regular, Folder, NamedPipe, Device, Socket, Other };

// A file opened for reading front to back, closed when it goes.
class InputFile
{
public:
    InputFile() = default;
    ~InputFile();
    InputFile(const InputFile &) = delete;
    InputFile &operator=(const InputFile &) = delete;

    // Opens path once, without waiting on it (a named pipe without a writer must not
    // block the reader), and learns its kind and size. A path that Qt decoded lossily
    // from a name on disk that is not valid in the system's encoding still opens that
    // file, where exactly one name fits. False where it cannot be opened; error() says why.
    bool open(const QString &path);

    FileKind kind() const { return m_kind; }
    std::uint64_t size() const { return m_size; } // as it was when opened

    // Up to count bytes into to: how many were read, 0 at the end, or -1 where reading
    // fails, which error() then says. An interrupted read is tried again.
    std::ptrdiff_t read(char *to, std::size_t count);

    // The system's words for the last failure.
    const QString &error() const { return m_error; }

private:
    std::intptr_t m_handle = -1; // the system's handle, held in an integer wide enough for any
    FileKind m_kind = FileKind::Other;
    std::uint64_t m_size = 0;
    QString m_error;
};

// The memory the process can still have without swapping, in bytes: the least of what the
// system has available, what its memory cgroups (a container's, a systemd slice's) leave
// under their limits, and what its address-space limit (ulimit -v) leaves; 0 where none
// of them says.
std::uint64_t availableMemory();

// What memory cgroups leave under their limits: procSelfCgroup is what /proc/self/cgroup
// says, root where the cgroup file system is mounted (/sys/fs/cgroup). The least of limit
// less usage over the process's cgroup and those above it (cgroup v2, or v1's memory
// controller); 0 where none has a limit.
std::uint64_t memoryLeftInCgroups(const std::string &procSelfCgroup, const std::string &root);

// Whole pages straight from the system, given back to it by freePages() (a heap may keep
// freed memory for later, and the heap of a thread that has ended keeps it for good);
// nullptr where the memory cannot be had. Freed with the size they were taken with.
void *allocatePages(std::size_t bytes);
void freePages(void *data, std::size_t bytes) noexcept;

// Asks for huge pages over the whole ones inside [data, data + bytes), where the system
// has them: faulting in large buffers a small page at a time costs more than filling them.
void adviseHugePages(void *data, std::size_t bytes);

// Faults in, for writing, the whole pages inside [data, data + bytes), so that writing
// there later costs no page faults. A range without a whole page is no failure; false
// where the system cannot do this at all, and then asking again is of no use.
bool populateForWriting(void *data, std::size_t bytes);

// The last byte equal to byte in [data, data + length), or nullptr.
const char *findLastByte(const char *data, std::size_t length, char byte);

} // namespace cvtlog::platform
