/*
 * Checks where a log comes from and hands it to a SlicePipeline, whose result is the series or an
 * error. A file must open, be regular and report a size above zero before it is parsed; a document
 * in memory goes straight on. Both ways meet in readFrom(), which turns a failed allocation into
 * an error result.
 */
#include "log/log_reader.h"

#include "log/read/byte_source.h"
#include "log/read/messages.h"
#include "log/read/platform.h"
#include "log/read/slice_pipeline.h"

#include <algorithm>
#include <new>
#include <thread>

namespace cvtlog {
namespace {

constexpr std::size_t defaultSliceSize = std::size_t(1) << 19;

unsigned threadCount(unsigned threads)
{
    // hardware_concurrency() may return 0 where the number of cores is unknown; one thread is used
    // then.
    return threads ? threads : std::max(1u, std::thread::hardware_concurrency());
}

LogReadResult readFrom(reader::ByteSource &source, std::uint64_t total, std::size_t sliceSize, unsigned threads,
                       ReadProgress *progress)
{
    sliceSize = std::max<std::size_t>(sliceSize, 1);
    try {
        reader::SlicePipeline pipeline(source, total, sliceSize, threadCount(threads), progress);
        return pipeline.run();
    } catch (const std::bad_alloc &) {
        // The pipeline is already destroyed here, so availableMemory() is asked after its
        // destructor has run. The smaller of total and slice size counts: a 100-byte input gives
        // 300.
        return {nullptr, reader::outOfMemory(std::size_t(total), 0, std::min<std::uint64_t>(total, sliceSize) * 3,
                                             platform::availableMemory())};
    }
}

// What a file that is not a regular one is, for the message.
QString fileKind(platform::FileKind kind)
{
    switch (kind) {
    case platform::FileKind::Folder:
        return QStringLiteral("a folder");
    case platform::FileKind::NamedPipe:
        return QStringLiteral("a named pipe");
    case platform::FileKind::Device:
        return QStringLiteral("a device");
    case platform::FileKind::Socket:
        return QStringLiteral("a socket");
    case platform::FileKind::Regular:
    case platform::FileKind::Other:
        break;
    }
    // Other ends up here, and the message reads "something, not a regular file".
    return QStringLiteral("something");
}

} // namespace

QString path_from_native(const QByteArray &name)
{
    return platform::decodeFileName(name);
}

QByteArray native_path(const QString &path)
{
    return platform::encodeFileName(path);
}

QStringList command_line_paths(int argc, char *argv[])
{
    return platform::commandLinePaths(argc, argv);
}

LogReadResult read_log_json(std::string_view json)
{
    return read_log_json(json, defaultSliceSize);
}

LogReadResult read_log_json(std::string_view json, std::size_t sliceSize, unsigned threads)
{
    reader::MemorySource source(json);
    return readFrom(source, json.size(), sliceSize, threads, nullptr);
}

LogReadResult read_log_file(const QString &path, ReadProgress *progress)
{
    platform::InputFile file;
    if (!file.open(path))
        return {nullptr, QStringLiteral("cannot open: %1").arg(file.error())};
    // Only a regular file is read.
    if (file.kind() != platform::FileKind::Regular)
        return {nullptr, QStringLiteral("cannot open: %1, not a regular file").arg(fileKind(file.kind()))};

    const std::uint64_t size = file.size();
    // Relaxed order is enough, as the number announces no other data to the watching thread.
    if (progress)
        progress->total.store(size, std::memory_order_relaxed);
    if (size == 0) {
        // A file the system gives no size for (one of /proc, say) may still hold bytes.
        char byte = 0;
        // One byte tells a failed read, a file with content but no size and an empty file apart.
        // Only a file of size 0 is probed, so a normal read still starts at its first byte.
        const std::ptrdiff_t got = file.read(&byte, 1);
        if (got < 0)
            return {nullptr, QStringLiteral("cannot read: %1").arg(file.error())};
        if (got > 0) {
            return {nullptr, QStringLiteral("cannot open: not a regular file with a size (the system reports a size of "
                                            "0 for a file that is not empty)")};
        }
        return {nullptr, QStringLiteral("the file is empty")};
    }
    reader::FileSource source(file, size);
    return readFrom(source, size, defaultSliceSize, 0, progress);
}

} // namespace cvtlog

