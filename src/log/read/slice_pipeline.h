#pragma once

#include "log/log_reader.h"
#include "log/read/byte_source.h"
#include "log/read/record_stream.h"
#include "log/read/series_builder.h"
#include "log/read/slice.h"
#include "log/read/slice_parser.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace cvtlog::reader {

// Reads a document slice by slice: cuts the bytes between records as they come in,
// hands the slices to the threads and joins their records in file order.
class SlicePipeline
{
public:
    // source holds total bytes, a byte-order mark included; slices are cut at about
    // sliceSize bytes (at least 1) and parsed on threads threads (1: the calling thread
    // alone). progress, if given, is advanced slice by slice and watched for cancel.
    SlicePipeline(ByteSource &source, std::uint64_t total, std::size_t sliceSize, unsigned threads,
                  ReadProgress *progress);
    ~SlicePipeline();

    // Reads the document, once: its series, or the message of its first fault (a lack of
    // memory included), or that it was cancelled. Never throws.
    LogReadResult run();

private:
    LogReadResult runPipeline();
    // What a parser is made for at first: room for a slice a little over its size, so
    // that not every slice makes it grow, but never more than the document.
    std::size_t sliceCapacity() const
    {
        return std::size_t(std::min<std::uint64_t>(2 * std::uint64_t(m_sliceSize), m_total) + 4096);
    }
    bool cancelled() const { return m_progress && m_progress->cancel.load(std::memory_order_relaxed); }
    void count(std::uint64_t work)
    {
        if (m_progress)
            m_progress->work.fetch_add(work, std::memory_order_relaxed);
    }
    bool readMore();
    std::size_t findCut();
    std::unique_ptr<Slice> takeSlice();
    std::unique_ptr<Slice> takeRest();
    void takeInto(Slice &slice, std::size_t length);
    void dispatch(std::unique_ptr<Slice> slice);
    void waitFor(Slice &slice);
    void join(Slice &slice);
    void appendRecords(const SliceRecords &values, std::uint64_t bytes, bool last);
    void startStreaming();
    void streamFromFront();
    bool stream(LogReadResult *result);
    LogReadResult joinStreamed(bool last);
    LogReadResult failure(const Slice &slice) const;
    LogReadResult notAList();
    LogReadResult syntaxError(std::string_view text, std::size_t at, const std::string &reason) const;
    LogReadResult outOfMemoryResult() const;
    void startWorkers();
    void stopWorkers();
    void startPopulating(std::size_t expected);
    void stopPopulating();
    void work();
    void recycle(std::unique_ptr<Slice> slice);

    ByteSource &m_source;
    const std::uint64_t m_total; // the source's bytes, a byte-order mark included
    const std::size_t m_sliceSize;
    const unsigned m_threads;
    ReadProgress *const m_progress;
    const std::size_t m_maxInFlight;
    SliceParser m_parser; // for the calling thread

    std::size_t m_skipped = 0; // a byte-order mark before the document
    std::uint64_t m_read = 0;  // bytes read from the source
    bool m_end = false;        // the source has no more

    // Bytes read and not yet handed out in a slice, as the next slice's.
    Slice m_pending;
    std::size_t m_searched = 0;   // cuts before this byte of m_pending have been looked for
    std::size_t m_minCut = 0;     // no cut before this byte of m_pending
    std::size_t m_streamAt = 0;    // m_pending's size at which to read it as a stream, no cut found
    bool m_allHandedOut = false;

    // Records read straight from the bytes, where cuts cannot be had or trusted.
    RecordStream m_stream;
    bool m_streaming = false;
    std::uint64_t m_streamBase = 0;   // document offset (after a byte-order mark) of the stream's start
    std::size_t m_streamFed = 0;      // bytes of m_pending given to the stream
    std::uint64_t m_streamJoined = 0; // bytes of the stream whose records are joined
    Slice m_streamed;                 // their short form, parsed
    std::vector<std::uint64_t> m_streamReplaced; // bytes standing as '?', from the stream's start

    std::deque<std::unique_ptr<Slice>> m_inFlight;
    std::vector<std::unique_ptr<Slice>> m_free;

    SeriesBuilder m_builder;
    std::size_t m_lines = 0;  // line feeds before the next slice to join
    std::size_t m_column = 0; // characters after the last of them
    std::size_t m_expected = 0; // records the log is expected to hold, from its first slices
    std::uint64_t m_joined = 0; // bytes of the slices joined
    bool m_reserved = false;

    std::mutex m_mutex;
    std::condition_variable m_workReady;
    std::condition_variable m_sliceDone;
    std::deque<Slice *> m_queue;
    bool m_stop = false;
    std::vector<std::thread> m_workers;
    bool m_alone = false; // no worker could be started: slices are parsed on the calling thread

    std::thread m_populator;
    std::atomic<bool> m_stopPopulating {false};
};

} // namespace cvtlog::reader
