#include "log/read/platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>

namespace cvtlog::platform {
namespace {

QString systemError(DWORD error)
{
    wchar_t *text = nullptr;
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                              | FORMAT_MESSAGE_IGNORE_INSERTS,
                                          nullptr, error, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                                          reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    QString message = length ? QString::fromWCharArray(text, int(length)).trimmed()
                             : QStringLiteral("system error %1").arg(error);
    ::LocalFree(text);
    return message;
}

// The name as the wide-character calls take it. Windows' names are UTF-16, as QString is,
// so every name Qt can hold reaches the system unchanged, whatever the code page. A long
// path goes in the \\?\ form, which lifts the limit of MAX_PATH characters but takes only
// whole paths with backslashes, nothing to resolve.
std::wstring nativeFileName(const QString &path)
{
    QString native = QDir::toNativeSeparators(path);
    if (native.size() >= MAX_PATH - 12 && !native.startsWith(QLatin1String("\\\\?\\"))
        && !native.startsWith(QLatin1String("\\\\.\\"))) {
        native = QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
        native = native.startsWith(QLatin1String("\\\\")) ? QLatin1String("\\\\?\\UNC\\") + native.mid(2)
                                                            : QLatin1String("\\\\?\\") + native;
    }
    return native.toStdWString();
}

FileKind kindOf(HANDLE file)
{
    switch (::GetFileType(file)) {
    case FILE_TYPE_DISK: {
        BY_HANDLE_FILE_INFORMATION info;
        if (::GetFileInformationByHandle(file, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            return FileKind::Folder;
        return FileKind::Regular;
    }
    case FILE_TYPE_PIPE:
        return FileKind::NamedPipe;
    case FILE_TYPE_CHAR:
        return FileKind::Device;
    default:
        return FileKind::Other;
    }
}

HANDLE handleOf(std::intptr_t handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

} // namespace

InputFile::~InputFile()
{
    if (m_handle != -1)
        ::CloseHandle(handleOf(m_handle));
}

bool InputFile::open(const QString &path)
{
    // Others may go on writing, renaming or deleting the log while it is read, as on
    // POSIX systems. Backup semantics let a folder open, so that it is named as one; a
    // named pipe without a free instance fails at once instead of waiting.
    const HANDLE file = ::CreateFileW(nativeFileName(path).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        m_error = systemError(::GetLastError());
        return false;
    }
    m_handle = reinterpret_cast<std::intptr_t>(file);
    m_kind = kindOf(file);
    if (m_kind == FileKind::Regular) {
        LARGE_INTEGER size;
        if (!::GetFileSizeEx(file, &size)) {
            m_error = systemError(::GetLastError());
            return false;
        }
        m_size = std::uint64_t(size.QuadPart);
    }
    return true;
}

std::ptrdiff_t InputFile::read(char *to, std::size_t count)
{
    // ReadFile counts in 32 bits.
    const DWORD asked = DWORD(std::min<std::size_t>(count, std::size_t(1) << 30));
    DWORD got = 0;
    if (::ReadFile(handleOf(m_handle), to, asked, &got, nullptr))
        return std::ptrdiff_t(got);
    const DWORD error = ::GetLastError();
    // The writer of a pipe closing it is its end, not a failure.
    if (error == ERROR_BROKEN_PIPE)
        return 0;
    m_error = systemError(error);
    return -1;
}

// Windows names are UTF-16: there are no bytes to keep, and UTF-8 carries every name.
QString decodeFileName(const QByteArray &name)
{
    return QString::fromUtf8(name);
}

QByteArray encodeFileName(const QString &name)
{
    return name.toUtf8();
}

// argv holds the command line in the system's code page, which loses what it cannot
// spell; Qt reads the UTF-16 one.
QStringList commandLinePaths(int, char *[])
{
    return QCoreApplication::arguments().mid(1);
}

// No cgroups here: the system's own figure is the limit.
std::uint64_t memoryLeftInCgroups(const std::string &, const std::string &)
{
    return 0;
}

std::uint64_t availableMemory()
{
    MEMORYSTATUSEX status;
    status.dwLength = sizeof status;
    return ::GlobalMemoryStatusEx(&status) ? std::uint64_t(status.ullAvailPhys) : 0;
}

void *allocatePages(std::size_t bytes)
{
    return ::VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void freePages(void *data, std::size_t) noexcept
{
    ::VirtualFree(data, 0, MEM_RELEASE);
}

// Windows gives large pages only to an allocation asking for them from the start, and
// only to a user holding the right to lock memory: nothing to advise afterwards.
void adviseHugePages(void *, std::size_t)
{
}

// Windows has no call that faults in private memory for writing ahead of time.
bool populateForWriting(void *, std::size_t)
{
    return false;
}

const char *findLastByte(const char *data, std::size_t length, char byte)
{
    for (const char *at = data + length; at != data;) {
        if (*--at == byte)
            return at;
    }
    return nullptr;
}

} // namespace cvtlog::platform
