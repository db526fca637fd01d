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
        const Run &run = m_runs.back();
        if (runTime(run) + ExactDecimal::fromInteger(static_cast<long long>(m_records - run.first)) == exact) {
            ++m_records;
            return;
        }
    }
    std::uint32_t kept = 0;
    if (text && *text != ExactDecimal::fromDouble(time)) {
        m_kept.push_back(*text);
        kept = std::uint32_t(m_kept.size());
    }
    const bool plain = kept == 0 && time == std::trunc(time) && std::abs(time) <= wholeLimit;
    m_runs.push_back({m_records, time, kept, plain});
    ++m_records;
}

ExactDecimal LogClock::runTime(const Run &run) const
{
    return run.kept ? m_kept[run.kept - 1] : ExactDecimal::fromDouble(run.time);
}

ExactDecimal LogClock::exactTimeOfRecord(std::size_t record) const
{
    const auto after = std::upper_bound(m_runs.begin(), m_runs.end(), record,
                                        [](std::size_t r, const Run &run) { return r < run.first; });
    const Run &run = *(after - 1);
    return runTime(run) + ExactDecimal::fromInteger(static_cast<long long>(record - run.first));
}

double LogClock::timeOfRecord(std::size_t record) const
{
    const auto after = std::upper_bound(m_runs.begin(), m_runs.end(), record,
                                        [](std::size_t r, const Run &run) { return r < run.first; });
    const Run &run = *(after - 1);
    if (run.plain)
        return run.time + double(record - run.first);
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
    const Run &before = m_runs[i];
    const Run &run = m_runs[i + 1];
    const ExactDecimal last = runTime(before) + ExactDecimal::fromInteger(static_cast<long long>(run.first - 1 - before.first));
    return {run.first, runTime(run) - last};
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
        appendLoggedTenthsText(text, jump.step - one);
        text += " s";
    } else {
        text += "steps by only ";
        appendLoggedTenthsText(text, jump.step);
        text += " s";
    }
    text += " after record ";
    text += std::to_string(jump.record);
    return QString::fromStdString(text);
}

} // namespace cvtlog
