/*
 * Stores TIME as runs that climb by exactly one, so memory grows with the jumps and not with the
 * records. appendExactly() extends the last run or starts a new one, and sets the written decimal
 * aside in m_kept where the double falls short of it. Lookups find a record's run by binary search
 * and add its offset to the run's start. The text functions put the steps between runs into words.
 */
#include "log/log_clock.h"

#include "log/number_text.h"

#include <algorithm>
#include <string>

namespace cvtlog {

void LogClock::appendExactly(double time, std::string_view written)
{
    const std::optional<ExactDecimal> text = written.empty() ? std::nullopt : ExactDecimal::fromText(written);
    const ExactDecimal exact = text ? *text : ExactDecimal::fromDouble(time);
    if (!m_runs.empty()) {
        const std::size_t last = m_runs.size() - 1;
        // The TIME that would continue the last run: a run from 7 that holds 3 records expects 10.
        const ExactDecimal next = runTime(last) + ExactDecimal::fromInteger(static_cast<long long>(m_records - m_runs[last].first));
        if (next == exact) {
            ++m_records;
            return;
        }
    }
    // m_runs.size() is the index the new run is about to get, so m_kept stays sorted for the
    // search in runTime().
    if (text && *text != ExactDecimal::fromDouble(time))
        m_kept.emplace_back(m_runs.size(), *text);
    m_runs.push_back({m_records, time});
    // Must follow both pushes, as plain() reads the new run and its kept value.
    m_lastPlain = plain(m_runs.size() - 1);
    ++m_records;
}

bool LogClock::plain(std::size_t run) const
{
    const double time = m_runs[run].time;
    return time == std::trunc(time) && std::abs(time) <= wholeLimit
           && (m_kept.empty() || runTime(run) == ExactDecimal::fromDouble(time));
}

ExactDecimal LogClock::runTime(std::size_t run) const
{
    const auto kept = std::lower_bound(m_kept.begin(), m_kept.end(), run,
                                       [](const auto &entry, std::size_t r) { return entry.first < r; });
    if (kept != m_kept.end() && kept->first == run)
        return kept->second;
    return ExactDecimal::fromDouble(m_runs[run].time);
}

namespace {

// The run a record lies in.
template<typename Runs>
std::size_t runOf(const Runs &runs, std::size_t record)
{
    // With runs starting at records 0 and 50, record 49 finds the second and steps back to the
    // first. The clock must not be empty, or there is no run to step back to.
    const auto after = std::upper_bound(runs.begin(), runs.end(), record,
                                        [](std::size_t r, const auto &run) { return r < run.first; });
    return std::size_t(after - runs.begin()) - 1;
}

} // namespace

ExactDecimal LogClock::exactTimeOfRecord(std::size_t record) const
{
    const std::size_t run = runOf(m_runs, record);
    return runTime(run) + ExactDecimal::fromInteger(static_cast<long long>(record - m_runs[run].first));
}

double LogClock::timeOfRecord(std::size_t record) const
{
    const std::size_t run = runOf(m_runs, record);
    if (plain(run))
        return m_runs[run].time + double(record - m_runs[run].first);
    return exactTimeOfRecord(record).toDouble();
}

std::optional<ExactDecimal> LogClock::timeOfSample(std::size_t k) const
{
    const std::size_t record = k == 0 ? 0 : k - 1;
    if (record >= m_records)
        return std::nullopt;
    return exactTimeOfRecord(record);
}

LogClock::Jump LogClock::jump(std::size_t i) const
{
    // The record before the jump is the last of the run before.
    const std::size_t first = m_runs[i + 1].first;
    // For TIMEs 1 to 50 and then 601, last is 1 + 49 = 50 and the step 551.
    const ExactDecimal last = runTime(i) + ExactDecimal::fromInteger(static_cast<long long>(first - 1 - m_runs[i].first));
    return {first, runTime(i + 1) - last};
}

void appendLoggedTenthsText(std::string &out, const ExactDecimal &tenths)
{
    if (const std::optional<long long> whole = tenths.wholeValue())
        appendTenthsText(out, *whole);
    else
        appendShortestText(out, tenths.tenth().toDouble());
}

QString loggedTenthsText(const ExactDecimal &tenths)
{
    std::string text;
    appendLoggedTenthsText(text, tenths);
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

QString clockJumpText(const LogClock::Jump &jump)
{
    const ExactDecimal one = ExactDecimal::fromInteger(1);
    std::string text = "TIME ";
    if (jump.step.sign() == 0) {
        text += "repeats";
    } else if (jump.step.sign() < 0) {
        text += "steps back by ";
        appendLoggedTenthsText(text, ExactDecimal() - jump.step);
        text += " s";
    } else if ((jump.step - one).sign() > 0) {
        text += "jumps ahead by ";
        // The regular step of one is taken off, so 551 reads as 55.0 s.
        appendLoggedTenthsText(text, jump.step - one);
        text += " s";
    } else {
        text += "steps by only ";
        appendLoggedTenthsText(text, jump.step);
        text += " s";
    }
    text += " after record ";
    // The 0-based index of the record after the jump equals the 1-based number of the one before
    // it.
    text += std::to_string(jump.record);
    return QString::fromStdString(text);
}

} // namespace cvtlog
