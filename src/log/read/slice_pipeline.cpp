#include "log/read/slice_pipeline.h"

#include "log/json_syntax.h"
#include "log/read/member_lookup.h"
#include "log/read/messages.h"
#include "log/read/platform.h"
#include "log/read/value_lexing.h"
#include "log/text_encoding.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <system_error>

namespace cvtlog::reader {

using namespace simdjson;

namespace {

// What a document that is not a list is told: the first fault of its syntax within the
// window it was checked in, else that it is not a list.
constexpr std::size_t notAListWindow = std::size_t(4) << 20;

} // namespace

SlicePipeline::SlicePipeline(ByteSource &source, std::uint64_t total, std::size_t sliceSize, unsigned threads,
                             ReadProgress *progress)
    : m_source(source), m_total(total), m_sliceSize(sliceSize), m_threads(threads), m_progress(progress),
      m_maxInFlight(threads > 1 ? threads + 2 : 1), m_parser(sliceCapacity())
{
}

SlicePipeline::~SlicePipeline()
{
    stopWorkers();
    stopPopulating();
}

LogReadResult SlicePipeline::run()
{
    try {
        return runPipeline();
    } catch (const std::bad_alloc &) {
        return outOfMemoryResult();
    }
}

// Faulting in the series' memory as the records are appended costs the joining thread,
// which all the others wait for, as much as copying them: another thread faults in
// what the expected records take, a little ahead of them, channel by channel.
void SlicePipeline::startPopulating(std::size_t expected)
{
    // A little short of the expected number, so that no memory the series never use is held.
    auto regions = m_builder.expectedRegions(expected - expected / 32);
    const auto populate = [this, regions = std::move(regions)] {
        constexpr std::size_t step = std::size_t(2) << 20;
        for (std::size_t offset = 0; !m_stopPopulating.load(std::memory_order_relaxed); offset += step) {
            bool any = false;
            for (const auto &[data, bytes] : regions) {
                if (offset >= bytes)
                    continue;
                any = true;
                if (!platform::populateForWriting(data + offset, std::min(step, bytes - offset)))
                    return;
            }
            if (!any)
                return;
        }
    };
    // Only where a thread can be had: without, the series fault their memory in as they fill.
    try {
        m_populator = std::thread(populate);
    } catch (const std::system_error &) {
    }
}

void SlicePipeline::stopPopulating()
{
    m_stopPopulating.store(true, std::memory_order_relaxed);
    if (m_populator.joinable())
        m_populator.join();
}

bool SlicePipeline::readMore()
{
    const std::size_t at = m_pending.bytes.size();
    const std::size_t want = std::size_t(std::min<std::uint64_t>(m_sliceSize, m_total - std::min(m_total, m_read)));
    if (want == 0) {
        m_end = true;
        return m_source.error().isEmpty();
    }
    m_pending.bytes.resize(at + want);
    const std::size_t got = m_source.read(m_pending.bytes.data() + at, want);
    m_pending.bytes.resize(at + got);
    m_read += got;
    count(got);
    if (got == 0)
        m_end = true;
    return m_source.error().isEmpty();
}

// The last comma in m_pending followed by blanks and a record's opening brace, with
// something besides blanks between the list's opening byte and it; npos if none.
std::size_t SlicePipeline::findCut()
{
    const char *const data = m_pending.bytes.data();
    const std::size_t size = m_pending.bytes.size();
    const std::size_t start = m_pending.start;
    const std::size_t lowest = std::max({m_searched, m_minCut, start + 1});
    m_searched = size;
    std::size_t brace = size;
    while (brace > lowest) {
        const char *found = platform::findLastByte(data + lowest, brace - lowest, '{');
        count(found ? std::size_t(data + brace - found) : brace - lowest);
        if (!found)
            break;
        brace = std::size_t(found - data);
        std::size_t comma = brace;
        while (comma > start && isJsonWhitespace(data[comma - 1]))
            --comma;
        if (comma == start)
            break;
        --comma;
        if (data[comma] == ',' && comma > start + 1 && comma >= m_minCut) {
            // The blanks and anything else between the opening byte and the comma.
            for (std::size_t i = start + 1; i < comma; ++i) {
                if (!isJsonWhitespace(data[i]))
                    return comma;
            }
        }
    }
    return std::string::npos;
}

void SlicePipeline::takeInto(Slice &slice, std::size_t length)
{
    slice.bytes.swap(m_pending.bytes);
    m_pending.bytes.assign(slice.bytes.data() + length - 1, slice.bytes.size() - length + 1);
    count(slice.bytes.size() - length + 1);
    slice.bytes.resize(length);
    slice.base = m_pending.base;
    slice.start = m_pending.start;
    slice.last = false;
    slice.repaired = false;
    slice.replaced.clear();
    // Offsets of bytes replaced before a slice that had to run on was put back.
    const std::size_t textLength = length - slice.start;
    for (const std::size_t offset : m_pending.replaced) {
        if (offset < textLength - 1)
            slice.replaced.push_back(offset);
    }
    std::vector<std::size_t> rest;
    for (const std::size_t offset : m_pending.replaced) {
        if (offset >= textLength - 1)
            rest.push_back(offset - (textLength - 1));
    }
    m_pending.replaced = std::move(rest);
    m_pending.base += length - 1;
    m_pending.start = 0;
    m_searched = m_pending.bytes.size();
    m_minCut = 0;
    m_streamAt = std::max<std::size_t>(m_pending.bytes.size(), 4 * m_sliceSize);
}

std::unique_ptr<Slice> SlicePipeline::takeSlice()
{
    const std::size_t cut = findCut();
    if (cut == std::string::npos)
        return nullptr;
    std::unique_ptr<Slice> slice;
    if (!m_free.empty()) {
        slice = std::move(m_free.back());
        m_free.pop_back();
    } else {
        slice = std::make_unique<Slice>();
    }
    takeInto(*slice, cut + 1);
    return slice;
}

std::unique_ptr<Slice> SlicePipeline::takeRest()
{
    auto slice = std::make_unique<Slice>();
    slice->bytes.swap(m_pending.bytes);
    slice->base = m_pending.base;
    slice->start = m_pending.start;
    slice->last = true;
    slice->replaced = std::move(m_pending.replaced);
    m_pending.replaced.clear();
    m_allHandedOut = true;
    return slice;
}

void SlicePipeline::recycle(std::unique_ptr<Slice> slice)
{
    slice->status = Slice::Status::Queued;
    slice->done = false;
    slice->failure = {};
    if (m_free.size() < m_maxInFlight + 1)
        m_free.push_back(std::move(slice));
}

void SlicePipeline::startWorkers()
{
    // A thread the system cannot start (a limit on memory leaves no room for its stack)
    // leaves the work to those that started, or to the calling thread alone.
    try {
        for (unsigned i = 0; i < m_threads; ++i)
            m_workers.emplace_back([this] { work(); });
    } catch (const std::system_error &) {
        m_alone = m_workers.empty();
    }
}

void SlicePipeline::stopWorkers()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_workReady.notify_all();
    for (std::thread &worker : m_workers)
        worker.join();
    m_workers.clear();
}

void SlicePipeline::work()
{
    SliceParser parser(sliceCapacity());
    std::unique_lock lock(m_mutex);
    while (true) {
        m_workReady.wait(lock, [&] { return m_stop || !m_queue.empty(); });
        if (m_stop)
            return;
        Slice *slice = m_queue.front();
        m_queue.pop_front();
        lock.unlock();
        if (cancelled())
            slice->status = Slice::Status::Cancelled;
        else
            parser.process(*slice);
        lock.lock();
        slice->done = true;
        m_sliceDone.notify_all();
    }
}

void SlicePipeline::dispatch(std::unique_ptr<Slice> slice)
{
    Slice *const raw = slice.get();
    m_inFlight.push_back(std::move(slice));
    // A document of one slice, or no threads to spare: parsed right here.
    if (m_threads <= 1 || m_alone || (raw->last && m_workers.empty())) {
        m_parser.process(*raw);
        raw->done = true;
        return;
    }
    if (m_workers.empty()) {
        startWorkers();
        if (m_alone) {
            m_parser.process(*raw);
            raw->done = true;
            return;
        }
    }
    {
        const std::lock_guard lock(m_mutex);
        m_queue.push_back(raw);
    }
    m_workReady.notify_one();
}

void SlicePipeline::waitFor(Slice &slice)
{
    std::unique_lock lock(m_mutex);
    m_sliceDone.wait(lock, [&] { return slice.done; });
}

// Appends a parsed slice's records to the series, in file order.
void SlicePipeline::join(Slice &slice)
{
    count(slice.work);
    appendRecords(slice.values, slice.bytes.size() - (slice.cut() ? 1 : 0), slice.last);
    m_lines += slice.newlines;
    m_column = slice.newlines ? slice.column : m_column + slice.column;
    if (m_progress)
        m_progress->done.store(m_skipped + slice.base + slice.bytes.size(), std::memory_order_relaxed);
}

// Appends records read from bytes bytes of the document to the series; last: they are the
// document's last.
void SlicePipeline::appendRecords(const SliceRecords &values, std::uint64_t bytes, bool last)
{
    m_joined += bytes;
    const std::uint64_t documentBytes = m_total - m_skipped;
    if (!m_reserved && (last || m_joined >= std::min<std::uint64_t>(documentBytes, 4 * m_sliceSize))) {
        // The first few megabytes tell how many records the whole log holds; the series
        // get room for that many and a little more (a log with more grows them by a
        // quarter at a time), unless the memory to be had clearly cannot take them.
        m_reserved = true;
        const std::size_t records = m_builder.count() + values.size();
        const std::size_t expected =
            last ? records : std::size_t(double(records) * double(documentBytes) / double(m_joined));
        m_expected = expected;
        const std::uint64_t available = platform::availableMemory();
        if (available && double(expected + 1) * double(seriesChannels.size()) * sizeof(double) > double(available))
            throw std::bad_alloc();
        m_builder.reserve(last ? expected : expected + expected / 16 + 1024, expected);
        if (!last && m_threads > 1)
            startPopulating(expected);
    }
    m_builder.append(values);
}

LogReadResult SlicePipeline::syntaxError(std::string_view text, std::size_t at, const std::string &reason) const
{
    std::size_t line = 1;
    std::size_t column = 1;
    json_line_column(text, at, &line, &column);
    return {nullptr, notJsonAt(QString::fromStdString(reason), at + m_skipped, line, column)};
}

LogReadResult SlicePipeline::outOfMemoryResult() const
{
    const std::size_t inFlight = std::max(m_pending.bytes.size(), m_sliceSize) * m_maxInFlight;
    return {nullptr, outOfMemory(std::size_t(m_total), m_expected, inFlight, platform::availableMemory())};
}

LogReadResult SlicePipeline::failure(const Slice &slice) const
{
    const Slice::Failure &failure = slice.failure;
    switch (failure.kind) {
    case Slice::Failure::Content:
        return {nullptr, QStringLiteral("record %1").arg(m_builder.count() + failure.record) + failure.text};
    case Slice::Failure::Syntax: {
        const std::size_t line = m_lines + failure.newlines + 1;
        const std::size_t column = (failure.newlines ? 0 : m_column) + failure.column + 1;
        return {nullptr, notJsonAt(failure.text, m_skipped + slice.base + failure.at, line, column)};
    }
    case Slice::Failure::Memory:
        return outOfMemoryResult();
    case Slice::Failure::Parser:
        break;
    }
    return {nullptr, notJson(failure.code)};
}

// A document whose top is not a list: the first fault of its syntax in the window, or
// that it is not a list.
LogReadResult SlicePipeline::notAList()
{
    while (!m_end && m_pending.bytes.size() < notAListWindow) {
        if (cancelled())
            return {nullptr, QString(), true};
        if (m_progress)
            m_progress->done.store(m_skipped + m_pending.bytes.size(), std::memory_order_relaxed);
        if (!readMore())
            return {nullptr, m_source.error()};
    }
    const std::string_view text = m_pending.bytes.view().substr(0, notAListWindow);
    const bool whole = m_end && text.size() == m_pending.bytes.size();
    const JsonPrefixScan scan = scan_json_prefix(text, !whole);
    count(text.size());
    if (scan.fault != std::string::npos)
        return syntaxError(text, scan.fault, scan.reason);
    return {nullptr, QStringLiteral("not a list of records")};
}

// Where no cut has been found in a while, or a cut turned out to lie inside a record, the
// bytes are read as they come by the record stream from the start of m_pending on, once
// every slice before them is joined: a record of any length costs no more than its bytes,
// and a fault is found at its byte.
void SlicePipeline::startStreaming()
{
    std::vector<std::uint64_t> replaced;
    for (const std::size_t offset : m_pending.replaced)
        replaced.push_back(m_pending.start + offset);
    m_pending.replaced.clear();
    const bool list = m_pending.first();
    m_streamReplaced = replaced;
    m_stream.start(list, m_sliceSize, std::move(replaced));
    m_streaming = true;
    m_streamBase = m_pending.base;
    m_streamJoined = 0;
    m_streamFed = list ? 0 : 1; // the comma before the first record is the stream's
}

// The slice at the front had to run on past its cut: it is put back together with all
// that follows, and read as a stream.
void SlicePipeline::streamFromFront()
{
    for (const auto &slice : m_inFlight) {
        waitFor(*slice);
        count(slice->work);
    }
    Slice &front = *m_inFlight.front();
    Slice merged;
    merged.base = front.base;
    merged.start = front.start;
    merged.replaced = front.replaced;
    front.text()[0] = front.first() ? '[' : ',';
    merged.bytes.assign(front.bytes.data(), front.bytes.size() - 1);
    for (std::size_t i = 1; i < m_inFlight.size(); ++i) {
        Slice &slice = *m_inFlight[i];
        slice.text()[0] = ',';
        const std::size_t offset = merged.bytes.size() - merged.start;
        for (const std::size_t replaced : slice.replaced)
            merged.replaced.push_back(offset + replaced);
        merged.bytes.append(slice.bytes.data(), slice.bytes.size() - (slice.last ? 0 : 1));
    }
    const std::size_t offset = merged.bytes.size() - merged.start;
    for (const std::size_t replaced : m_pending.replaced)
        merged.replaced.push_back(offset + replaced);
    merged.bytes.append(m_pending.bytes.data(), m_pending.bytes.size());
    count(merged.bytes.size());
    while (!m_inFlight.empty()) {
        recycle(std::move(m_inFlight.front()));
        m_inFlight.pop_front();
    }
    m_pending.bytes.swap(merged.bytes);
    m_pending.base = merged.base;
    m_pending.start = merged.start;
    m_pending.replaced = std::move(merged.replaced);
    m_allHandedOut = false;
    startStreaming();
}

// The records the stream has read, in their short form, parsed and appended; the result
// holds the message of the first that fails.
LogReadResult SlicePipeline::joinStreamed(bool last)
{
    if (m_stream.recordCount() == 0)
        return {};
    Slice &slice = m_streamed;
    slice.bytes.swap(m_stream.records());
    m_stream.clearRecords();
    slice.bytes.append(",", 1);
    slice.base = 0;
    slice.start = 0;
    slice.last = false;
    slice.repaired = false;
    slice.replaced.clear();
    slice.status = Slice::Status::Queued;
    slice.failure = {};
    m_parser.process(slice);
    count(slice.work);
    if (slice.status == Slice::Status::Failed)
        return failure(slice);
    if (slice.status != Slice::Status::Parsed)
        return {nullptr, notJson(UNEXPECTED_ERROR)};
    const std::uint64_t taken = m_stream.taken();
    appendRecords(slice.values, taken - m_streamJoined, last);
    m_streamJoined = taken;
    return {};
}

// Feeds the stream a piece of what has been read, or reads on; false with the result once
// the read is over (a fault, or the end of the document reached, with an empty result
// then). A piece is a slice's size at most, so that a cancel acts as soon.
bool SlicePipeline::stream(LogReadResult *result)
{
    if (m_streamFed == m_pending.bytes.size() && !m_end) {
        // Every byte read is taken: the buffer is kept for the next ones.
        m_pending.base += m_streamFed;
        m_pending.start = 0;
        m_pending.bytes.resize(0);
        m_streamFed = 0;
        if (!readMore()) {
            *result = {nullptr, m_source.error()};
            return false;
        }
        return true;
    }
    const std::size_t piece = std::min(m_pending.bytes.size() - m_streamFed, m_sliceSize);
    const bool last = m_end && m_streamFed + piece == m_pending.bytes.size();
    std::size_t consumed = 0;
    const RecordStream::Stop stop = m_stream.feed(m_pending.bytes.data() + m_streamFed, piece, last, &consumed);
    m_streamFed += consumed;
    count(2 * consumed); // checked, and counted for lines and columns
    if (m_progress)
        m_progress->done.store(m_skipped + m_streamBase + m_stream.taken(), std::memory_order_relaxed);
    switch (stop) {
    case RecordStream::Stop::More:
        if (m_stream.records().size() >= m_sliceSize) {
            *result = joinStreamed(false);
            if (!result->error.isEmpty())
                return false;
        }
        return true;
    case RecordStream::Stop::Boundary: {
        *result = joinStreamed(false);
        if (!result->error.isEmpty())
            return false;
        // Back to cutting slices, from the comma after the record.
        const std::size_t rest = m_pending.bytes.size() - m_streamFed;
        std::memmove(m_pending.bytes.data(), m_pending.bytes.data() + m_streamFed, rest);
        count(rest);
        m_pending.bytes.resize(rest);
        m_pending.base += m_streamFed;
        m_pending.start = 0;
        for (const std::uint64_t offset : m_streamReplaced) {
            if (offset >= m_stream.taken())
                m_pending.replaced.push_back(std::size_t(offset - m_stream.taken()));
        }
        m_streamReplaced.clear();
        m_streamFed = 0;
        m_lines += m_stream.newlines();
        m_column = m_stream.newlines() ? m_stream.column() : m_column + m_stream.column();
        m_searched = 0;
        m_minCut = 0;
        m_streamAt = std::max<std::size_t>(m_pending.bytes.size(), 4 * m_sliceSize);
        m_streaming = false;
        return true;
    }
    case RecordStream::Stop::End:
        *result = joinStreamed(true);
        m_streaming = false;
        m_allHandedOut = true;
        return result->error.isEmpty();
    case RecordStream::Stop::Fault: {
        *result = joinStreamed(false);
        if (!result->error.isEmpty())
            return false;
        const std::size_t line = m_lines + m_stream.newlines() + 1;
        const std::size_t column = (m_stream.newlines() ? 0 : m_column) + m_stream.column() + 1;
        *result = {nullptr, notJsonAt(QString::fromLatin1(m_stream.reason()), m_skipped + m_streamBase + m_stream.faultAt(),
                                      line, column)};
        return false;
    }
    case RecordStream::Stop::NotObject:
        *result = joinStreamed(false);
        if (result->error.isEmpty())
            *result = {nullptr, QStringLiteral("record %1 is not an object").arg(m_builder.count() + 1)};
        return false;
    }
    return true;
}

LogReadResult SlicePipeline::runPipeline()
{
    // The head: the encoding, a byte-order mark, blanks before the document.
    while (!m_end && m_pending.bytes.size() < 4) {
        if (!readMore())
            return {nullptr, m_source.error()};
    }
    if (m_pending.bytes.size() == 0)
        return {nullptr, QStringLiteral("the file is empty")};
    if (const char *encoding = wide_encoding(m_pending.bytes.view())) {
        return {nullptr, QStringLiteral("the file is %1 text; a log must be UTF-8 (or plain ASCII)")
                             .arg(QLatin1String(encoding))};
    }
    if (m_pending.bytes.view().substr(0, 3) == "\xEF\xBB\xBF") {
        m_skipped = 3;
        const std::size_t rest = m_pending.bytes.size() - 3;
        std::memmove(m_pending.bytes.data(), m_pending.bytes.data() + 3, rest);
        m_pending.bytes.resize(rest);
    }
    std::size_t open = 0;
    while (true) {
        const char *const data = m_pending.bytes.data();
        while (open < m_pending.bytes.size() && isJsonWhitespace(data[open]))
            ++open;
        if (open < m_pending.bytes.size())
            break;
        if (m_end) {
            return {nullptr, m_pending.bytes.size() ? QStringLiteral("the file holds no JSON document, only white space")
                                                    : QStringLiteral("the file holds no JSON document")};
        }
        if (!readMore())
            return {nullptr, m_source.error()};
    }
    if (m_pending.bytes.data()[open] != '[')
        return notAList();
    m_pending.start = open;
    m_streamAt = 4 * m_sliceSize;

    while (true) {
        if (cancelled())
            return {nullptr, QString(), true};
        if (m_streaming) {
            LogReadResult result;
            if (!stream(&result)) {
                if (!result.error.isEmpty())
                    return result;
                break;
            }
            continue;
        }
        // Cut and hand out as many slices as may be in flight.
        while (!m_allHandedOut && m_inFlight.size() < m_maxInFlight) {
            if (auto slice = takeSlice()) {
                dispatch(std::move(slice));
                continue;
            }
            if (m_end) {
                dispatch(takeRest());
                break;
            }
            if (m_pending.bytes.size() >= m_streamAt) {
                if (m_inFlight.empty())
                    startStreaming(); // once every slice before is joined
                break;
            }
            if (!readMore())
                return {nullptr, m_source.error()};
            if (cancelled())
                return {nullptr, QString(), true};
        }
        if (m_streaming)
            continue;
        if (m_inFlight.empty())
            break;
        Slice &front = *m_inFlight.front();
        waitFor(front);
        switch (front.status) {
        case Slice::Status::Parsed:
            join(front);
            recycle(std::move(m_inFlight.front()));
            m_inFlight.pop_front();
            break;
        case Slice::Status::Failed:
            count(front.work);
            return failure(front);
        case Slice::Status::Cancelled:
            return {nullptr, QString(), true};
        case Slice::Status::Longer:
            streamFromFront();
            break;
        case Slice::Status::Queued:
            // A slice in flight is never left queued.
            return {nullptr, notJson(UNEXPECTED_ERROR)};
        }
    }
    stopPopulating();
    if (m_builder.count() == 0)
        return {nullptr, QStringLiteral("no records")};
    if (m_progress)
        m_progress->done.store(m_total, std::memory_order_relaxed);
    return {m_builder.finish(), QString()};
}

} // namespace cvtlog::reader
