#include "log/log_clock.h"

#include "log/number_text.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace cvtlog {

double LogClock::timeOfRecord(std::size_t record) const
{
    const auto after = std::upper_bound(m_runs.begin(), m_runs.end(), record,
                                        [](std::size_t r, const Run &run) { return r < run.first; });
    const Run &run = *(after - 1);
    return run.time + double(record - run.first);
}

std::optional<double> LogClock::timeOfSample(std::size_t k) const
{
    const std::size_t record = k == 0 ? 0 : k - 1;
    if (record >= m_records)
        return std::nullopt;
    return timeOfRecord(record);
}

LogClock::Jump LogClock::jump(std::size_t i) const
{
    // The record before the jump is the last of the run before.
    const Run &before = m_runs[i];
    const Run &run = m_runs[i + 1];
    return {run.first, run.time - (before.time + double(run.first - 1 - before.first))};
}

QString clockJumpText(const LogClock::Jump &jump)
{
    const double excess = jump.step - 1.0;
    std::string text = "TIME jumps by ";
    if (excess > 0)
        text += '+';
    appendLoggedTenthsText(text, excess);
    text += " s after record ";
    text += std::to_string(jump.record);
    return QString::fromStdString(text);
}

} // namespace cvtlog
