#pragma once

#include "log/exact_decimal.h"

#include <QString>

#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cvtlog {

// The log's own clock: the TIME member of every record, in tenths of a second as logged.
// The chart counts samples instead (sample k at k / 10 s), so where TIME stops stepping
// by one tenth (a dropout, a repeat, a step back) the two part; this keeps TIME exactly
// to show where. It is held as runs over which TIME steps by exactly one, so a log whose
// clock runs true costs one run and each jump one more. Steps are told exactly, on the
// values as written: past 2^53, where a double cannot count by one, or at 1e300, where
// adding one changes no double, a TIME that stays the same repeats on every record.
class LogClock
{
public:
    // A place where TIME steps by other than one: record is the first record after the
    // jump (0-based, at least 1), step is TIME(record) - TIME(record - 1) in tenths.
    struct Jump
    {
        std::size_t record;
        ExactDecimal step;
    };

    // The next record's TIME as read. Whole TIMEs up to 2^53 are counted in integers,
    // exactly and without a decimal worked out, jumps and repeats as well.
    void append(double time)
    {
        if (m_lastPlain && std::abs(time) <= wholeLimit && time == std::trunc(time)) {
            const Run &run = m_runs.back();
            if (static_cast<long long>(time)
                != static_cast<long long>(run.time) + static_cast<long long>(m_records - run.first))
                m_runs.push_back({m_records, time});
            ++m_records;
            return;
        }
        appendExactly(time, {});
    }
    // The same, with the TIME as written where its double may not be all it says (more
    // digits than a double holds): the clock keeps that value.
    void append(double time, std::string_view written)
    {
        if (written.empty())
            append(time);
        else
            appendExactly(time, written);
    }

    std::size_t records() const { return m_records; }
    bool empty() const { return m_records == 0; }

    // TIME of a record (0-based, below records()): as written, and its nearest double.
    ExactDecimal exactTimeOfRecord(std::size_t record) const;
    double timeOfRecord(std::size_t record) const;

    // TIME of the record that chart sample k holds (sample 0 and 1 both hold record 0),
    // nullopt where the sample lies past the log or the clock is empty.
    std::optional<ExactDecimal> timeOfSample(std::size_t k) const;

    std::size_t jumpCount() const { return m_runs.empty() ? 0 : m_runs.size() - 1; }
    Jump jump(std::size_t i) const; // i below jumpCount(), in record order
    // The jump's record alone, with no decimal worked out: for marking millions of jumps.
    std::size_t jumpRecord(std::size_t i) const { return m_runs[i + 1].first; }

private:
    static constexpr double wholeLimit = 9007199254740992.0; // 2^53: doubles count by one up to here

    struct Run
    {
        std::size_t first; // the run's first record
        double time;       // its TIME (the shortest decimal of this double, unless kept)
    };
    void appendExactly(double time, std::string_view written);
    // The TIME a run starts at, exactly; plain where it is a whole double up to 2^53.
    ExactDecimal runTime(std::size_t run) const;
    bool plain(std::size_t run) const;

    std::vector<Run> m_runs; // record first + j of a run has TIME time + j
    // The runs that start at a TIME written with more than its double says, in order.
    std::vector<std::pair<std::size_t, ExactDecimal>> m_kept;
    std::size_t m_records = 0;
    bool m_lastPlain = false; // plain(last run)
};

// A logged TIME or a difference of two, in tenths, as seconds: with one decimal where it
// is a whole count of tenths ("55.0" for 550), else the shortest text of its nearest
// double ("78.95", "1e+299").
void appendLoggedTenthsText(std::string &out, const ExactDecimal &tenths);
QString loggedTenthsText(const ExactDecimal &tenths);

// The words of a jump's mark, with the record before it counted from 1 as people count
// records: "TIME jumps ahead by 55.0 s after record 50" (beyond the regular tenth),
// "TIME repeats after record 3", "TIME steps back by 1.0 s after record 1", and for a
// step shorter than the regular tenth "TIME steps by only 0.05 s after record 1".
QString clockJumpText(const LogClock::Jump &jump);

} // namespace cvtlog
