#pragma once

#include <QString>

#include <cstddef>
#include <optional>
#include <vector>

namespace cvtlog {

// The log's own clock: the TIME member of every record, in tenths of a second as logged.
// The chart counts samples instead (sample k at k / 10 s), so where TIME stops stepping
// by one tenth (a dropout, a repeat, a step back) the two part; this keeps TIME exactly
// to show where. It is held as runs over which TIME steps by exactly one, so a log whose
// clock runs true costs one run and each jump one more.
class LogClock
{
public:
    // A place where TIME steps by other than one: record is the first record after the
    // jump (0-based, at least 1), step is TIME(record) - TIME(record - 1) in tenths.
    struct Jump
    {
        std::size_t record;
        double step;
    };

    // The next record's TIME.
    void append(double time)
    {
        if (m_runs.empty() || time != m_runs.back().time + double(m_records - m_runs.back().first))
            m_runs.push_back({m_records, time});
        ++m_records;
    }

    std::size_t records() const { return m_records; }
    bool empty() const { return m_records == 0; }

    // TIME of a record (0-based, below records()).
    double timeOfRecord(std::size_t record) const;

    // TIME of the record that chart sample k holds (sample 0 and 1 both hold record 0),
    // nullopt where the sample lies past the log or the clock is empty.
    std::optional<double> timeOfSample(std::size_t k) const;

    std::size_t jumpCount() const { return m_runs.empty() ? 0 : m_runs.size() - 1; }
    Jump jump(std::size_t i) const; // i below jumpCount(), in record order

private:
    struct Run
    {
        std::size_t first; // the run's first record
        double time;       // its TIME; record first + j has TIME time + j
    };
    std::vector<Run> m_runs;
    std::size_t m_records = 0;
};

// "TIME jumps by +55.0 s after record 50": a jump beyond the regular tenth, with the
// record before it counted from 1 as people count records.
QString clockJumpText(const LogClock::Jump &jump);

} // namespace cvtlog
