#pragma once

#include <cstddef>
#include <utility>
#include <vector>

// Spans of samples as bands on a time axis, painted a run at a time: spans less than a
// pixel apart merge, so that a paint costs at most one search and one rectangle per pixel
// column however many spans lie in view.
//
// The spans lie in time order and do not overlap (first <= last < the next one's first),
// as launches and their shifting spans do. Span [first, last] covers times first / 10 to
// (last + 1) / 10 s.
class BandSpans
{
public:
    void clear();
    void reserve(std::size_t spans);
    void add(std::size_t first, std::size_t last);
    std::size_t size() const { return m_first.size(); }
    std::pair<std::size_t, std::size_t> span(std::size_t i) const { return {m_first[i], m_last[i]}; }

    // The spans that reach into times [from, to] s: the index range [begin, end).
    std::pair<std::size_t, std::size_t> inView(double from, double to) const;

    // The runs of pixels to fill between times [from, to] s, where pixel x covers times
    // from + x * perPixel on (perPixel > 0): each run [x0, x1) in pixels, x1 > x0, in order,
    // each more than a pixel before the next (spans less than a pixel apart join one run).
    // The pixels a run reaches into are those some span reaches into.
    std::vector<std::pair<double, double>> runs(double from, double to, double perPixel) const;

private:
    std::vector<std::size_t> m_first;
    std::vector<std::size_t> m_last;
};
