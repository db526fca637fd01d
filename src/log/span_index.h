#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace cvtlog {

// What a span of samples holds. NaN samples are gaps: left out of everything but `gaps`.
// Infinities are values: a span with +inf has max +inf and mean +inf, one with both
// infinities has mean nan.
struct SpanStats
{
    double min;          // nan where the span holds NaN only
    double max;          // nan where the span holds NaN only
    double sum;          // compensated sum of the non-NaN samples; 0 where there are none
    double mean;         // sum / count; nan where count is 0
    std::size_t count;   // non-NaN samples
    std::size_t gaps;    // NaN samples
};

// An index over one series that answers SpanStats for any span of samples in
// O(log n) steps, each a scan of at most 2 x 63 entries. It keeps, for every block of 64
// samples and then for every block of 64 blocks and so on, the minimum, the maximum, the
// count of NaN and the block's compensated sum as an unevaluated pair (sum + error): about
// 0.57 bytes per sample.
//
// The sum over a span is a compensated (Neumaier) sum of the samples at its two ragged
// ends and of the pairs of the whole blocks between them. Every addition's rounding error
// is kept exactly, so the result is the span's exact sum rounded once, just as a
// compensated sum over the samples one by one gives it; the two can differ only where the
// error terms themselves lose bits (values cancelling to below about 2^-100 of their
// size). A huge value early in the log does not spoil later spans, as it would a running
// prefix sum.
//
// The index reads the values it was built on at every query: they must stay alive and
// unchanged while it is used.
class SpanIndex
{
public:
    SpanIndex() = default;
    explicit SpanIndex(std::span<const double> values);

    std::size_t size() const { return m_values.size(); }

    // Samples first ... last, both included; first > last is taken as last ... first.
    // Both must be below size().
    SpanStats stats(std::size_t first, std::size_t last) const;

    // Bytes the index keeps beside the values.
    std::size_t memoryBytes() const;

private:
    // Level l + 1 entry j covers entries 64 j ... 64 j + 63 of level l; level 0 is the
    // values themselves.
    struct Level
    {
        std::vector<double> min;   // +inf where the entry holds NaN only
        std::vector<double> max;   // -inf where the entry holds NaN only
        std::vector<double> sum;   // compensated sum of the finite values ...
        std::vector<double> error; // ... and its error term: the exact sum is near sum + error
        std::vector<std::uint32_t> gaps;
        std::size_t size() const { return min.size(); }
    };

    static void summarizeBlock(const double *block, Level &level, std::size_t j);

    std::span<const double> m_values;
    std::vector<Level> m_levels; // m_levels[0] is level 1
};

} // namespace cvtlog
