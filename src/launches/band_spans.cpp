#include "launches/band_spans.h"

#include <algorithm>
#include <cmath>

void BandSpans::clear()
{
    m_first.clear();
    m_last.clear();
}

void BandSpans::reserve(std::size_t spans)
{
    m_first.reserve(spans);
    m_last.reserve(spans);
}

void BandSpans::add(std::size_t first, std::size_t last)
{
    m_first.push_back(first);
    m_last.push_back(last);
}

std::pair<std::size_t, std::size_t> BandSpans::inView(double from, double to) const
{
    // A span reaches into the times where its end, (last + 1) / 10, lies after `from` and
    // its start, first / 10, at or before `to`.
    const auto begin = std::upper_bound(m_last.begin(), m_last.end(), from,
                                        [](double t, std::size_t last) { return t < double(last + 1) * 0.1; });
    const auto end = std::upper_bound(m_first.begin(), m_first.end(), to,
                                      [](double t, std::size_t first) { return t < double(first) * 0.1; });
    const std::size_t b = std::size_t(begin - m_last.begin());
    const std::size_t e = std::size_t(end - m_first.begin());
    return {b, std::max(b, e)};
}

std::vector<std::pair<double, double>> BandSpans::runs(double from, double to, double perPixel) const
{
    std::vector<std::pair<double, double>> out;
    if (!(perPixel > 0.0) || !(to > from))
        return out;
    const double width = (to - from) / perPixel;
    auto [i, end] = inView(from, to);
    while (i < end) {
        const double x0 = std::max(0.0, (double(m_first[i]) * 0.1 - from) / perPixel);
        double x1 = std::min(width, (double(m_last[i] + 1) * 0.1 - from) / perPixel);
        ++i;
        // Spans that begin less than a pixel after the run's end join it: painted apart they
        // would look the same, a rectangle each. The last of them is found by one search
        // rather than by walking those between.
        while (i < end) {
            const double nextX = (double(m_first[i]) * 0.1 - from) / perPixel;
            if (nextX - x1 >= 1.0)
                break;
            const double joinTime = from + (x1 + 1.0) * perPixel;
            const auto after = std::upper_bound(m_first.begin() + std::ptrdiff_t(i), m_first.begin() + std::ptrdiff_t(end),
                                                joinTime, [](double t, std::size_t first) { return t < double(first) * 0.1; });
            const std::size_t last = std::size_t(after - m_first.begin()) - 1;
            x1 = std::max(x1, std::min(width, (double(m_last[last] + 1) * 0.1 - from) / perPixel));
            i = last + 1;
        }
        if (x1 > x0)
            out.emplace_back(x0, x1);
    }
    return out;
}
