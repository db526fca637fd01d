#pragma once

#include "log/read/slice_records.h"
#include "log/channels.h"

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace cvtlog::reader {

// Joins the slices' records into the series, in file order, and derives the derived
// channels once all are in.
class SeriesBuilder
{
public:
    SeriesBuilder() : m_series(std::make_shared<LogSeries>()) {}

    // Room for at most records records, with huge pages asked for over the part that
    // the expected number fills: the rest, if it is used at all, takes small ones, so that
    // no huge page is held for a few elements. Throws std::bad_alloc.
    void reserve(std::size_t records, std::size_t expected);

    // Where the expected records go: memory that may be faulted in ahead of them.
    std::vector<std::pair<char *, std::size_t>> expectedRegions(std::size_t expected) const;

    std::size_t count() const { return m_count; }
    // The further channels so far.
    std::size_t extraCount() const { return m_series->extra.size(); }

    // Appends a slice's records; its further channels join those of the slices before
    // (up to maxExtraChannels in all), by name.
    void append(const SliceRecords &records);

    // The series of every record appended, with their time axis and the derived
    // channels; the builder is spent.
    std::shared_ptr<const LogSeries> finish();

private:
    void appendExtras(const SliceRecords &records);

    std::shared_ptr<LogSeries> m_series;
    std::vector<double> m_time; // TIME as logged, laid out as the channels: for the derived ones
    std::size_t m_count = 0;
    std::size_t m_reserved = 0; // records the series have room for
};

} // namespace cvtlog::reader
