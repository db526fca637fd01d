#pragma once

#include <cstddef>
#include <limits>

// Two doubles to a register where the processor has SSE2; elsewhere, or with
// CVTLOG_PLOT_SCALAR defined (so that the tests can run the portable path on any
// machine), one at a time. Both paths give the same answers: the same comparisons in the
// same order where it matters, the order of first occurrences.
#if defined(__SSE2__) && !defined(CVTLOG_PLOT_SCALAR)
#define CVTLOG_PLOT_SSE2 1
#include <emmintrin.h>
#endif

namespace plot::kernels {

inline constexpr double inf = std::numeric_limits<double>::infinity();

// The least and greatest of some finite values; low > high when there are none.
struct LowHigh
{
    double low;
    double high;

    bool holds(double value) const { return value == low || value == high; }
};

// The least and greatest finite values among n values: v + (v - v) is v for a finite v
// and NaN otherwise, and a NaN never wins a comparison, so it is passed over. Values
// known to be finite (Checked false) skip that work. allFinite, when given, tells whether
// every value is finite (always so when unchecked). A zero may come out with the wrong
// sign (-0.0 + 0.0 is +0.0, and either zero may win a tie); callers take the value itself
// from the series.
template<bool Checked = true>
LowHigh finiteLowHigh(const double *p, std::size_t n, bool *allFinite = nullptr)
{
#ifdef CVTLOG_PLOT_SSE2
    // minpd / maxpd keep their second operand where the first is NaN.
    __m128d low0 = _mm_set1_pd(inf);
    __m128d low1 = low0;
    __m128d high0 = _mm_set1_pd(-inf);
    __m128d high1 = high0;
    // Lanes that met a value that is not finite (v - v is NaN).
    __m128d other = _mm_setzero_pd();
    const auto add = [&other](__m128d v, __m128d &low, __m128d &high) {
        if constexpr (Checked) {
            const __m128d zeroOrNaN = _mm_sub_pd(v, v);
            other = _mm_or_pd(other, _mm_cmpunord_pd(zeroOrNaN, zeroOrNaN));
            v = _mm_add_pd(v, zeroOrNaN);
        }
        low = _mm_min_pd(v, low);
        high = _mm_max_pd(v, high);
    };
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        add(_mm_loadu_pd(p + i), low0, high0);
        add(_mm_loadu_pd(p + i + 2), low1, high1);
    }
    if (i + 2 <= n) {
        add(_mm_loadu_pd(p + i), low0, high0);
        i += 2;
    }
    if (i < n)
        add(_mm_load1_pd(p + i), low1, high1);
    low0 = _mm_min_pd(low0, low1);
    high0 = _mm_max_pd(high0, high1);
    low0 = _mm_min_sd(low0, _mm_unpackhi_pd(low0, low0));
    high0 = _mm_max_sd(high0, _mm_unpackhi_pd(high0, high0));
    if (allFinite)
        *allFinite = _mm_movemask_pd(other) == 0;
    return {_mm_cvtsd_f64(low0), _mm_cvtsd_f64(high0)};
#else
    double low = inf;
    double high = -inf;
    bool finite = true;
    for (std::size_t i = 0; i < n; ++i) {
        double v = p[i];
        if constexpr (Checked) {
            const double zeroOrNaN = v - v;
            finite = finite && zeroOrNaN == 0.0;
            v += zeroOrNaN;
        }
        low = v < low ? v : low;
        high = v > high ? v : high;
    }
    if (allFinite)
        *allFinite = finite;
    return {low, high};
#endif
}

// The first of n values equal to a or b; n when none is.
inline std::size_t firstEqual(const double *p, std::size_t n, double a, double b)
{
#ifdef CVTLOG_PLOT_SSE2
    const __m128d va = _mm_set1_pd(a);
    const __m128d vb = _mm_set1_pd(b);
    std::size_t i = 0;
    for (; i + 2 <= n; i += 2) {
        const __m128d v = _mm_loadu_pd(p + i);
        const int hits = _mm_movemask_pd(_mm_or_pd(_mm_cmpeq_pd(v, va), _mm_cmpeq_pd(v, vb)));
        if (hits)
            return i + ((hits & 1) ? 0 : 1);
    }
    return i < n && (p[i] == a || p[i] == b) ? i : n;
#else
    for (std::size_t i = 0; i < n; ++i) {
        if (p[i] == a || p[i] == b)
            return i;
    }
    return n;
#endif
}

// Where the first least and the first greatest finite value lie among n values; both n
// when none is finite.
struct ExtremePositions
{
    std::size_t low;
    std::size_t high;
};

// In one pass that keeps where the extremes are, for a few values (a short span): strict
// comparisons keep the first of equal values, zeros of either sign among them. No branch
// depends on the values.
inline ExtremePositions firstExtremePositions(const double *p, std::size_t n)
{
    std::size_t lowAt = n;
    std::size_t highAt = n;
#ifdef CVTLOG_PLOT_SSE2
    // v + (v - v) turns the infinities into NaN, which minsd / maxsd pass over and which
    // comigt finds neither above nor below anything (comilt would take it as below).
    __m128d low = _mm_set_sd(inf);
    __m128d high = _mm_set_sd(-inf);
    for (std::size_t i = 0; i < n; ++i) {
        __m128d v = _mm_load_sd(p + i);
        v = _mm_add_sd(v, _mm_sub_sd(v, v));
        const std::size_t lower = std::size_t(_mm_comigt_sd(low, v));
        const std::size_t higher = std::size_t(_mm_comigt_sd(v, high));
        lowAt = lower * i + (1 - lower) * lowAt;
        highAt = higher * i + (1 - higher) * highAt;
        low = _mm_min_sd(v, low);
        high = _mm_max_sd(v, high);
    }
#else
    double low = inf;
    double high = -inf;
    for (std::size_t i = 0; i < n; ++i) {
        double v = p[i];
        v += v - v;
        const std::size_t lower = std::size_t(low > v);
        const std::size_t higher = std::size_t(v > high);
        lowAt = lower * i + (1 - lower) * lowAt;
        highAt = higher * i + (1 - higher) * highAt;
        low = v < low ? v : low;
        high = v > high ? v : high;
    }
#endif
    return {lowAt, highAt};
}

// The least and greatest of runs of pairs of doubles, each finite or NaN (a block of a
// min/max cache without a finite value), NaN passed over. Added run by run and kept in
// registers between runs.
class PairsLowHigh
{
public:
    void add(const double *pairs, std::size_t count)
    {
#ifdef CVTLOG_PLOT_SSE2
        for (const double *stop = pairs + 2 * count; pairs != stop; pairs += 2) {
            const __m128d both = _mm_loadu_pd(pairs);
            m_low = _mm_min_pd(both, m_low);
            m_high = _mm_max_pd(both, m_high);
        }
#else
        for (const double *stop = pairs + 2 * count; pairs != stop; ++pairs) {
            m_low = *pairs < m_low ? *pairs : m_low;
            m_high = *pairs > m_high ? *pairs : m_high;
        }
#endif
    }

    // Like finiteLowHigh(), a zero may come out with either sign.
    LowHigh result() const
    {
#ifdef CVTLOG_PLOT_SSE2
        const __m128d low = _mm_min_sd(m_low, _mm_unpackhi_pd(m_low, m_low));
        const __m128d high = _mm_max_sd(m_high, _mm_unpackhi_pd(m_high, m_high));
        return {_mm_cvtsd_f64(low), _mm_cvtsd_f64(high)};
#else
        return {m_low, m_high};
#endif
    }

private:
#ifdef CVTLOG_PLOT_SSE2
    __m128d m_low = _mm_set1_pd(inf);
    __m128d m_high = _mm_set1_pd(-inf);
#else
    double m_low = inf;
    double m_high = -inf;
#endif
};

} // namespace plot::kernels
