#pragma once

#include "log/rates.h"
#include "log/read/slice_records.h"
#include "log/channels.h"

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace cvtlog::reader {

// Derives the series slice by slice, in file order.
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

    // Appends a slice's records, the rates between them already derived.
    void append(const SliceRecords &records);

    // The series of every record appended, with their time axis; the builder is spent.
    std::shared_ptr<const LogSeries> finish();

private:
    std::shared_ptr<LogSeries> m_series;
    RateInputs m_previous {};
    std::size_t m_count = 0;
};

} // namespace cvtlog::reader
