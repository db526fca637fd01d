#include "log/span_index.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace cvtlog {

namespace {

constexpr std::size_t fanOut = 64;
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// sum + x with the rounding error of the addition, found exactly (TwoSum), added to error.
inline void addExactly(double &sum, double &error, double x)
{
    const double t = sum + x;
    const double z = t - sum;
    error += (sum - (t - z)) + (x - z);
    sum = t;
}

struct Accumulator
{
    double sum = 0.0;
    double error = 0.0;
    double min = inf;
    double max = -inf;
    std::size_t gaps = 0;
    bool plusInf = false;
    bool minusInf = false;

    void addValues(std::span<const double> values)
    {
        for (const double x : values) {
            if (std::isnan(x)) {
                ++gaps;
                continue;
            }
            min = std::min(min, x);
            max = std::max(max, x);
            if (x == inf)
                plusInf = true;
            else if (x == -inf)
                minusInf = true;
            else
                addExactly(sum, error, x);
        }
    }

    template<typename Level>
    void addEntries(const Level &level, std::size_t begin, std::size_t end)
    {
        for (std::size_t j = begin; j < end; ++j) {
            min = std::min(min, level.min[j]);
            max = std::max(max, level.max[j]);
            // An entry of NaN only has +inf as its minimum, never as its maximum.
            plusInf = plusInf || level.max[j] == inf;
            minusInf = minusInf || level.min[j] == -inf;
            gaps += level.gaps[j];
            addExactly(sum, error, level.sum[j]);
            error += level.error[j];
        }
    }
};

// Two doubles side by side (GCC and Clang vector extensions: SSE2, NEON or plain code).
typedef double Two __attribute__((vector_size(16)));

// Chains of additions run side by side: the additions of one chain wait for each other,
// those of different chains do not.
constexpr int chains = 4;

} // namespace

// One block of 64 values, without branches, as this loop sees every value of the log
// once: eight interleaved compensated sums (four chains of two), each keeping its
// rounding errors exactly, joined exactly at the end.
void SpanIndex::summarizeBlock(const double *block, Level &level, std::size_t j)
{
    Two sum[chains] = {};
    Two error[chains] = {};
    Two min[chains];
    Two max[chains];
    Two gaps[chains] = {};
    for (int c = 0; c < chains; ++c) {
        min[c] = Two {inf, inf};
        max[c] = Two {-inf, -inf};
    }
    for (std::size_t k = 0; k < fanOut; k += 2 * chains) {
        for (int c = 0; c < chains; ++c) {
            Two x;
            std::memcpy(&x, block + k + 2 * c, sizeof x);
            const Two zero {};
            const Two one {1.0, 1.0};
            gaps[c] += x != x ? one : zero;
            min[c] = x < min[c] ? x : min[c];
            max[c] = x > max[c] ? x : max[c];
            // x - x is 0 for a finite x and NaN for an infinity or NaN.
            const Two finite = x - x == zero ? x : zero;
            const Two t = sum[c] + finite;
            const Two z = t - sum[c];
            error[c] += (sum[c] - (t - z)) + (finite - z);
            sum[c] = t;
        }
    }
    double total = 0.0;
    double totalError = 0.0;
    double blockMin = inf;
    double blockMax = -inf;
    double blockGaps = 0.0;
    for (int c = 0; c < chains; ++c) {
        for (int lane = 0; lane < 2; ++lane) {
            addExactly(total, totalError, sum[c][lane]);
            totalError += error[c][lane];
            blockMin = std::min(blockMin, min[c][lane]);
            blockMax = std::max(blockMax, max[c][lane]);
            blockGaps += gaps[c][lane];
        }
    }
    level.min[j] = blockMin;
    level.max[j] = blockMax;
    level.sum[j] = total;
    level.error[j] = totalError;
    level.gaps[j] = std::uint32_t(blockGaps);
}

SpanIndex::SpanIndex(std::span<const double> values)
    : m_values(values)
{
    std::size_t below = values.size();
    for (std::size_t levelNumber = 1; below >= fanOut; ++levelNumber) {
        Level level;
        const std::size_t entries = below / fanOut;
        level.min.resize(entries);
        level.max.resize(entries);
        level.sum.resize(entries);
        level.error.resize(entries);
        level.gaps.resize(entries);
        if (levelNumber == 1) {
            for (std::size_t j = 0; j < entries; ++j)
                summarizeBlock(values.data() + j * fanOut, level, j);
        } else {
            const Level &lower = m_levels.back();
            for (std::size_t j = 0; j < entries; ++j) {
                const std::size_t first = j * fanOut;
                const std::size_t end = first + fanOut;
                level.min[j] = *std::min_element(lower.min.begin() + first, lower.min.begin() + end);
                level.max[j] = *std::max_element(lower.max.begin() + first, lower.max.begin() + end);
                double sum = 0.0;
                double error = 0.0;
                std::uint32_t gaps = 0;
                for (std::size_t i = first; i < end; ++i) {
                    addExactly(sum, error, lower.sum[i]);
                    error += lower.error[i];
                    gaps += lower.gaps[i];
                }
                level.sum[j] = sum;
                level.error[j] = error;
                level.gaps[j] = gaps;
            }
        }
        m_levels.push_back(std::move(level));
        below = entries;
    }
}

SpanStats SpanIndex::stats(std::size_t first, std::size_t last) const
{
    if (first > last)
        std::swap(first, last);

    // Climb while a whole entry of the next level fits in [begin, end), taking the ragged
    // ends at each level on the way.
    Accumulator acc;
    std::size_t begin = first;
    std::size_t end = last + 1;
    for (std::size_t levelNumber = 0;; ++levelNumber) {
        const std::size_t upBegin = (begin + fanOut - 1) / fanOut;
        const std::size_t upEnd = end / fanOut;
        const bool climb = levelNumber < m_levels.size() && upBegin < upEnd;
        const auto add = [&](std::size_t from, std::size_t to) {
            if (levelNumber == 0)
                acc.addValues(m_values.subspan(from, to - from));
            else
                acc.addEntries(m_levels[levelNumber - 1], from, to);
        };
        if (!climb) {
            add(begin, end);
            break;
        }
        add(begin, upBegin * fanOut);
        add(upEnd * fanOut, end);
        begin = upBegin;
        end = upEnd;
    }

    SpanStats stats {};
    stats.gaps = acc.gaps;
    stats.count = last - first + 1 - acc.gaps;
    if (stats.count == 0) {
        stats.min = stats.max = stats.mean = nan;
        return stats;
    }
    stats.min = acc.min;
    stats.max = acc.max;
    if (acc.plusInf && acc.minusInf)
        stats.sum = nan;
    else if (acc.plusInf)
        stats.sum = inf;
    else if (acc.minusInf)
        stats.sum = -inf;
    else // a sum beyond the largest double keeps its infinity, whatever its error says
        stats.sum = std::isfinite(acc.sum) ? acc.sum + acc.error : acc.sum;
    stats.mean = stats.sum / double(stats.count);
    return stats;
}

std::size_t SpanIndex::memoryBytes() const
{
    std::size_t bytes = 0;
    for (const Level &level : m_levels)
        bytes += level.size() * (4 * sizeof(double) + sizeof(std::uint32_t));
    return bytes;
}

} // namespace cvtlog
