/*
 * Evaluates a formula's list of steps over a log in blocks, so that working memory grows with the
 * block and not with the log. In each block the steps run in list order, each reading the ranges
 * its arguments have just produced, and the last step is the result. Steps that look at
 * neighbouring samples depend on their arguments covering a wider range, set by each step's before
 * and after. Only the integral carries a sum from block to block, so blocks must run in ascending
 * order.
 */
#include "log/formula/formula_eval.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace cvtlog::formula {

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// What a step covers in the current block: samples [lo, hi), the value of sample k at
// data[k - lo].
struct Range
{
    // hi == lo is an empty range, whose data is not to be read.
    long long lo = 0;
    long long hi = 0;
    const double *data = nullptr;
};

// The running state of one step across blocks.
struct State
{
    // Unused for an Input step, whose range points straight into the caller's samples.
    std::vector<double> buffer;
    Range range;
    // integral(): the sum so far and the first sample not yet summed.
    double sum = 0.0;
    long long next = 0;
};

bool truth(double x)
{
    // NaN fails both comparisons and so counts as false, as do 0.0 and -0.0.
    return x < 0.0 || x > 0.0;
}

double minimum(double a, double b)
{
    // Without this test a NaN in b would be lost, since b < a is then false and a would be
    // returned.
    if (std::isnan(a) || std::isnan(b))
        return nan;
    return b < a ? b : a;
}

double maximum(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return nan;
    return b > a ? b : a;
}

// d must not overlap a, as __restrict promises; each step writes to a buffer of its own.
template<typename F>
void unary(double *__restrict d, const double *__restrict a, long long m, F f)
{
    for (long long i = 0; i < m; ++i)
        d[i] = f(a[i]);
}

// An operand that is a number is read as one, not from its buffer.
template<typename F>
void binary(double *__restrict d, const double *__restrict a, bool aNumber, const double *__restrict b, bool bNumber,
            long long m, F f)
{
    if (aNumber) {
        // Two numbers take this branch as well; b[i] is still right because a Number step's buffer
        // holds the number in every element.
        const double x = a[0];
        for (long long i = 0; i < m; ++i)
            d[i] = f(x, b[i]);
    } else if (bNumber) {
        const double y = b[0];
        for (long long i = 0; i < m; ++i)
            d[i] = f(a[i], y);
    } else {
        for (long long i = 0; i < m; ++i)
            d[i] = f(a[i], b[i]);
    }
}

// Outputs larger than the caches are written past them: the result of a block is not
// read again here, and a plain store would first read every line it writes.
constexpr long long streamingSize = 1LL << 20;

void store(double *dst, const double *src, long long m, bool streaming)
{
#if defined(__SSE2__)
    if (streaming) {
        long long i = 0;
        // _mm_stream_pd needs an address on a 16-byte boundary, so single values are stored until
        // dst + i reaches one. The source may lie anywhere, as it is loaded unaligned.
        for (; i < m && (reinterpret_cast<std::uintptr_t>(dst + i) & 15) != 0; ++i)
            dst[i] = src[i];
        for (; i + 2 <= m; i += 2)
            _mm_stream_pd(dst + i, _mm_loadu_pd(src + i));
        for (; i < m; ++i)
            dst[i] = src[i];
        return;
    }
#endif
    (void)streaming;
    std::memcpy(dst, src, std::size_t(m) * sizeof(double));
}

class Run
{
public:
    Run(const Program &program, std::span<const std::span<const double>> inputs, std::size_t size,
        std::size_t blockSize)
        : m_steps(program.steps)
        , m_inputs(inputs)
        , m_n(static_cast<long long>(size))
        , m_block(static_cast<long long>(std::max<std::size_t>(blockSize, 1)))
        , m_states(program.steps.size())
    {
        for (std::size_t i = 0; i < m_steps.size(); ++i) {
            const Step &step = m_steps[i];
            if (step.op == Op::Input)
                continue;
            // The widest range a block can ask of this step, capped at the log's length. A
            // Number's buffer is filled here for good: its values are the same wherever the block
            // stands.
            const long long width = std::min(m_block + step.before + step.after, m_n);
            m_states[i].buffer.resize(std::size_t(std::max(width, 0LL)), step.op == Op::Number ? step.number : 0.0);
        }
    }

    // Hands the values of samples [from, to) to take(first, values, count), block by block.
    template<typename Take>
    void run(long long from, long long to, const Take &take)
    {
        to = std::min(to, m_n);
        if (from >= to || m_steps.empty())
            return;
        // An integral must be summed from the first sample on: where a shift reads it
        // ahead of the block, the blocks start early enough that its first one covers
        // sample 0, with nothing handed on before `from`.
        long long start = from;
        for (const Step &step : m_steps) {
            if (step.op == Op::Integral) {
                start = std::min(start, 0LL);
                // With before = -5 a block at 0 would begin the integral at sample 5 and miss the
                // first five. Starting at -5 makes its range begin at 0. Where the shift reaches
                // past the whole log there is nothing to sum, and no early start is needed.
                if (step.before < 0 && -step.before < m_n)
                    start = std::min(start, step.before);
            }
        }
        // Blocks that lie before from still run for the sake of the integral's sum, but the
        // clipping below leaves nothing of them to hand on.
        for (long long b0 = start; b0 < to; b0 += m_block) {
            block(b0, std::min(b0 + m_block, to));
            const Range &result = m_states.back().range;
            const long long lo = std::max(result.lo, from);
            const long long hi = std::min(result.hi, to);
            if (hi > lo)
                take(lo, result.data + (lo - result.lo), hi - lo);
        }
    }

private:
    const std::vector<Step> &m_steps;
    std::span<const std::span<const double>> m_inputs;
    long long m_n;
    long long m_block;
    std::vector<State> m_states;

    long long clampToLog(long long k) const { return std::clamp(k, 0LL, m_n); }

    const double *at(int step, long long lo) const
    {
        const Range &range = m_states[std::size_t(step)].range;
        return range.data + (lo - range.lo);
    }

    void block(long long b0, long long b1)
    {
        for (std::size_t i = 0; i < m_steps.size(); ++i) {
            const Step &step = m_steps[i];
            State &state = m_states[i];
            // The range is cut to the log, so near its ends a step may get fewer samples than it
            // asked for, or none. hi is kept at lo or above so that a size is never negative.
            const long long lo = clampToLog(b0 - step.before);
            const long long hi = std::max(lo, clampToLog(b1 + step.after));
            if (step.op == Op::Input) {
                state.range = {lo, hi, m_inputs[std::size_t(step.param)].data() + lo};
            } else if (step.op == Op::Integral) {
                integral(step, state, lo, hi, state.buffer.data());
            } else {
                // A number's buffer was filled once.
                if (step.op != Op::Number)
                    compute(step, lo, hi, state.buffer.data());
                state.range = {lo, hi, state.buffer.data()};
            }
        }
    }

    void integral(const Step &step, State &state, long long lo, long long hi, double *d)
    {
        if (hi <= lo) {
            state.range = {lo, hi, d};
            return;
        }
        // The samples this block shares with the last were summed then: moved to the front.
        const long long kept = std::min(state.next, hi) - lo;
        // With blocks of 1000 and before = 2, the first block covers [0, 1000) and the second
        // begins at 998: two sums are kept, moved from offset 998 to 0. memmove is used because
        // the two places may overlap.
        if (kept > 0 && state.range.lo != lo)
            std::memmove(d, d + (lo - state.range.lo), std::size_t(kept) * sizeof(double));
        const double *x = m_states[std::size_t(step.args[0])].range.data;
        const long long xlo = m_states[std::size_t(step.args[0])].range.lo;
        // Starting at next adds each interval once, however far neighbouring blocks overlap. The
        // argument's range must reach back to sample k - 1.
        for (long long k = std::max(state.next, lo); k < hi; ++k) {
            if (k == 0) {
                state.sum = 0.0;
            } else {
                // The trapezoid between two samples 0.1 s apart: values 4 and 6 add 5 * 0.1 = 0.5.
                // A NaN at either end leaves that interval out, and the sum stays level across it.
                const double add = (x[k - 1 - xlo] + x[k - xlo]) / 2 * 0.1;
                if (!std::isnan(add))
                    state.sum += add;
            }
            d[k - lo] = state.sum;
        }
        state.next = std::max(state.next, hi);
        state.range = {lo, hi, d};
    }

    void compute(const Step &step, long long lo, long long hi, double *__restrict d)
    {
        const long long m = hi - lo;
        if (m <= 0)
            return;
        // Each pointer is moved to the argument's sample lo, so index i means the same sample in
        // a, b, c and d although the arguments' ranges may begin earlier.
        const double *a = step.args[0] >= 0 ? at(step.args[0], lo) : nullptr;
        const double *b = step.args[1] >= 0 ? at(step.args[1], lo) : nullptr;
        const double *c = step.args[2] >= 0 ? at(step.args[2], lo) : nullptr;
        const bool aNumber = step.args[0] >= 0 && m_steps[std::size_t(step.args[0])].op == Op::Number;
        const bool bNumber = step.args[1] >= 0 && m_steps[std::size_t(step.args[1])].op == Op::Number;
        switch (step.op) {
        case Op::Number:
            std::fill(d, d + m, step.number);
            break;
        case Op::Time:
            // Sample 25 is at 2.5 s. Dividing gives the double nearest to the decimal, where
            // multiplying by 0.1 would not: 3 * 0.1 is not 0.3.
            for (long long i = 0; i < m; ++i)
                d[i] = double(lo + i) / 10.0;
            break;
        // block() handles these two itself and does not call compute for them.
        case Op::Input:
        case Op::Integral:
            break;
        case Op::Neg: unary(d, a, m, [](double x) { return -x; }); break;
        // NaN is not true, so its negation is 1.
        case Op::Not: unary(d, a, m, [](double x) { return truth(x) ? 0.0 : 1.0; }); break;
        case Op::Add: binary(d, a, aNumber, b, bNumber, m, [](double x, double y) { return x + y; }); break;
        case Op::Sub: binary(d, a, aNumber, b, bNumber, m, [](double x, double y) { return x - y; }); break;
        case Op::Mul: binary(d, a, aNumber, b, bNumber, m, [](double x, double y) { return x * y; }); break;
        case Op::Div: binary(d, a, aNumber, b, bNumber, m, [](double x, double y) { return x / y; }); break;
        case Op::Pow: binary(d, a, aNumber, b, bNumber, m, [](double x, double y) { return std::pow(x, y); }); break;
        case Op::Lt: binary(d, a, aNumber, b, bNumber, m, [](double x, double y) { return x < y ? 1.0 : 0.0; }); break;
        case Op::Le: binary(d, a, aNumber, b, bNumber, m, [](double x, double y) { return x <= y ? 1.0 : 0.0; }); break;
        case Op::Gt: binary(d, a, aNumber, b, bNumber, m, [](double x, double y) { return x > y ? 1.0 : 0.0; }); break;
        case Op::Ge: binary(d, a, aNumber, b, bNumber, m, [](double x, double y) { return x >= y ? 1.0 : 0.0; }); break;
        case Op::Eq: binary(d, a, aNumber, b, bNumber, m, [](double x, double y) { return x == y ? 1.0 : 0.0; }); break;
        // Not written as x != y, which is true for NaN: here a NaN on either side gives 0, as in
        // the other comparisons.
        case Op::Ne: binary(d, a, aNumber, b, bNumber, m, [](double x, double y) { return x < y || x > y ? 1.0 : 0.0; }); break;
        case Op::And: binary(d, a, aNumber, b, bNumber, m, [](double x, double y) { return truth(x) && truth(y) ? 1.0 : 0.0; }); break;
        case Op::Or: binary(d, a, aNumber, b, bNumber, m, [](double x, double y) { return truth(x) || truth(y) ? 1.0 : 0.0; }); break;
        case Op::If:
            // Both branches have been computed for the whole block; the condition only picks
            // between them, and a NaN condition picks c.
            for (long long i = 0; i < m; ++i)
                d[i] = truth(a[i]) ? b[i] : c[i];
            break;
        case Op::Abs: unary(d, a, m, [](double x) { return std::fabs(x); }); break;
        case Op::Sqrt: unary(d, a, m, [](double x) { return std::sqrt(x); }); break;
        case Op::Exp: unary(d, a, m, [](double x) { return std::exp(x); }); break;
        case Op::Ln: unary(d, a, m, [](double x) { return std::log(x); }); break;
        case Op::Log10: unary(d, a, m, [](double x) { return std::log10(x); }); break;
        case Op::Sin: unary(d, a, m, [](double x) { return std::sin(x); }); break;
        case Op::Cos: unary(d, a, m, [](double x) { return std::cos(x); }); break;
        case Op::Floor: unary(d, a, m, [](double x) { return std::floor(x); }); break;
        case Op::Ceil: unary(d, a, m, [](double x) { return std::ceil(x); }); break;
        case Op::Round: unary(d, a, m, [](double x) { return std::round(x); }); break;
        case Op::Min: binary(d, a, aNumber, b, bNumber, m, minimum); break;
        case Op::Max: binary(d, a, aNumber, b, bNumber, m, maximum); break;
        case Op::Clamp:
            // The upper bound is applied last and wins where the bounds cross: 5 clamped to 8 and
            // 3 becomes 8, then 3. A NaN in any of the three gives NaN.
            for (long long i = 0; i < m; ++i)
                d[i] = minimum(maximum(a[i], b[i]), c[i]);
            break;
        case Op::Shift:
            shift(step, lo, hi, d);
            break;
        case Op::Diff:
            diff(step, lo, hi, d);
            break;
        case Op::Smooth:
            smooth(step, lo, hi, d);
            break;
        }
    }

    // The argument's samples k + s for k in [lo, hi), NaN outside the log.
    void shift(const Step &step, long long lo, long long hi, double *d)
    {
        const Range &x = m_states[std::size_t(step.args[0])].range;
        const long long s = step.param;
        // The samples whose k + s lies in the log: [first, end).
        const long long first = std::clamp(-s, lo, hi);
        // In a log of 10 samples, s = 3 gives [0, 7) and leaves the last three NaN; s = -3 gives
        // [3, 10) and leaves the first three NaN.
        const long long end = std::clamp(m_n - s, first, hi);
        std::fill(d, d + (first - lo), nan);
        // Skipped when empty, as the source offset may then lie outside the argument's range.
        if (end > first)
            std::memcpy(d + (first - lo), x.data + (first + s - x.lo), std::size_t(end - first) * sizeof(double));
        std::fill(d + (end - lo), d + (hi - lo), nan);
    }

    void diff(const Step &step, long long lo, long long hi, double *__restrict d)
    {
        const Range &x = m_states[std::size_t(step.args[0])].range;
        long long k = lo;
        // The first sample has none before it. Stepping k past it also keeps the pointer before
        // from reaching in front of the log.
        if (k == 0)
            d[k++ - lo] = nan;
        const double *__restrict now = x.data + (k - x.lo);
        const double *__restrict before = now - 1;
        double *__restrict o = d + (k - lo);
        const long long m = hi - k;
        // Samples are a tenth of a second apart, so a step from 3.0 to 3.5 is a rate of 5 per
        // second.
        for (long long i = 0; i < m; ++i)
            o[i] = (now[i] - before[i]) * 10;
    }

    // Each window's numbers added from its earliest sample: at the ends of the log the
    // part of the window inside it, elsewhere the whole window.
    void smooth(const Step &step, long long lo, long long hi, double *__restrict d)
    {
        const Range &x = m_states[std::size_t(step.args[0])].range;
        const long long h = step.param / 2;
        // The samples whose whole window lies in the log. With param = 5, h is 2, and a log of 100
        // samples gives [2, 98). A log shorter than the window leaves this empty, and window()
        // does all the work.
        const long long innerLo = std::clamp(h, lo, hi);
        const long long innerHi = std::clamp(m_n - h, innerLo, hi);
        const auto window = [&](long long k) {
            const long long from = std::max(k - h, 0LL);
            const long long to = std::min(k + h + 1, m_n);
            const double *v = x.data + (from - x.lo);
            // -0.0 added leaves every sum as it is, so a NaN adds it instead of a branch.
            double sum = -0.0;
            long long count = 0;
            for (long long j = 0; j < to - from; ++j) {
                const bool number = !std::isnan(v[j]);
                sum += number ? v[j] : -0.0;
                count += number;
            }
            d[k - lo] = count > 0 ? sum / double(count) : nan;
        };
        for (long long k = lo; k < innerLo; ++k)
            window(k);
        for (long long k = innerHi; k < hi; ++k)
            window(k);
        // The window of output i is first[i] to first[i + n - 1].
        const double *first = x.data + (innerLo - h - x.lo);
        double *out = d + (innerLo - lo);
        const long long m = innerHi - innerLo;
        const long long n = step.param;
        long long i = 0;
#if defined(__SSE2__)
        // Two windows at a time, each summed from its earliest sample as above.
        const __m128d negativeZero = _mm_set1_pd(-0.0);
        const __m128d one = _mm_set1_pd(1.0);
        for (; i + 2 <= m; i += 2) {
            __m128d sum = negativeZero;
            __m128d count = _mm_setzero_pd();
            for (long long j = 0; j < n; ++j) {
                // The two lanes hold samples i + j and i + j + 1, the j-th of two neighbouring
                // windows, so one pass sums both.
                const __m128d v = _mm_loadu_pd(first + i + j);
                // The mask is all ones where v is a number and zero where it is NaN; it selects v
                // or -0.0 for the sum and 1 or 0 for the count.
                const __m128d number = _mm_cmpord_pd(v, v);
                sum = _mm_add_pd(sum, _mm_or_pd(_mm_and_pd(number, v), _mm_andnot_pd(number, negativeZero)));
                count = _mm_add_pd(count, _mm_and_pd(number, one));
            }
            const __m128d mean = _mm_div_pd(sum, count);
            // A window of no numbers gives -0 / 0, NaN.
            _mm_storeu_pd(out + i, mean);
        }
#endif
        // Takes the odd sample left over, or all of them without SSE2. The additions come in the
        // same order as in the paired loop, so a value does not depend on which loop made it.
        for (; i < m; ++i) {
            double sum = -0.0;
            double count = 0.0;
            for (long long j = 0; j < n; ++j) {
                const double v = first[i + j];
                const bool number = !std::isnan(v);
                sum += number ? v : -0.0;
                count += number ? 1.0 : 0.0;
            }
            out[i] = count > 0.0 ? sum / count : nan;
        }
    }
};

} // namespace

void evaluateFormula(const Program &program, std::span<const std::span<const double>> inputs, std::span<double> out,
                     std::size_t blockSize)
{
    // Decided once from the whole output, not from a block: 2^20 doubles are 8 MiB.
    const bool streaming = out.size() >= std::size_t(streamingSize);
    Run(program, inputs, out.size(), blockSize)
        .run(0, static_cast<long long>(out.size()), [&](long long first, const double *values, long long count) {
            store(out.data() + first, values, count, streaming);
        });
#if defined(__SSE2__)
    // Streamed stores are weakly ordered; the fence puts them ahead of any later store, such as
    // one that tells another thread that the output is ready.
    _mm_sfence();
#endif
}

void evaluateFormulaInBlocks(const Program &program, std::span<const std::span<const double>> inputs,
                             std::size_t size, std::size_t from, std::size_t to, const BlockTaker &take,
                             std::size_t blockSize)
{
    // Both ends are cut to size while still unsigned, so a huge to meaning "up to the end" does
    // not turn negative in the cast.
    Run(program, inputs, size, blockSize)
        .run(static_cast<long long>(std::min(from, size)), static_cast<long long>(std::min(to, size)),
             [&](long long first, const double *values, long long count) {
                 // The span points into a step's buffer, which the next block overwrites, or into
                 // an input. take must use or copy the values before it returns.
                 take(std::size_t(first), std::span<const double>(values, std::size_t(count)));
             });
}

std::vector<double> evaluateFormula(const Program &program, std::span<const std::span<const double>> inputs,
                                    std::size_t size, std::size_t blockSize)
{
    // The size of out also sets the log's length for the run, so each input must hold at least
    // that many samples.
    std::vector<double> out(size);
    evaluateFormula(program, inputs, out, blockSize);
    return out;
}

} // namespace cvtlog::formula
