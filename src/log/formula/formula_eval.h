#pragma once

#include "log/formula/formula_program.h"

#include <cstddef>
#include <functional>
#include <span>
#include <vector>

// Evaluating a compiled formula over whole channels of n samples, sample k at k / 10 s.
//
// The steps run block by block (blockSize samples, each step over its block plus the
// margins its window operations need), so that the buffers stay in cache and the inputs
// are read once; the running sum of integral() is carried from block to block. The
// result is the same for every block size.
//
// Values follow IEEE arithmetic (1/0 is inf, 0/0 NaN). A value is true where it is
// neither 0 nor NaN, so !NaN is 1; comparisons, &&, || and ! give 1 or 0, and every
// comparison with NaN, != included, gives 0. min, max and clamp give NaN where an
// argument is NaN; round halves away from zero. x[s] and shift(x, t) are NaN where the
// sample they read lies outside the log; diff(x) is (x[k] - x[k-1]) * 10, NaN at the
// first sample; integral(x) is 0 at the first sample and adds (x[k-1] + x[k]) / 2 * 0.1
// at each sample k after, a step with a NaN adding nothing; smooth(x, n) is the mean of
// the samples of the n centred on k that lie in the log and are numbers, added from the
// earliest, NaN if there are none.
//
// A plain function of its arguments, safe to run on any thread: a Program is only read.
namespace cvtlog::formula {

inline constexpr std::size_t defaultBlockSize = 256;

// inputs[i] is the channel the formula's lookup named i; every one the formula reads
// holds at least out.size() samples. Writes out.size() samples.
void evaluateFormula(const Program &program, std::span<const std::span<const double>> inputs, std::span<double> out,
                     std::size_t blockSize = defaultBlockSize);

std::vector<double> evaluateFormula(const Program &program, std::span<const std::span<const double>> inputs,
                                    std::size_t size, std::size_t blockSize = defaultBlockSize);

// The values of samples [from, to) of a log of `size` samples, each the same as
// evaluateFormula() gives it, handed on block by block as they are made:
// take(first, values) with values[i] the value of sample first + i, in order of first.
// The values lie in the evaluation's own buffers (or the inputs) and last only for the
// call. Where the formula has an integral, the blocks before `from` are evaluated too.
using BlockTaker = std::function<void(std::size_t first, std::span<const double> values)>;
void evaluateFormulaInBlocks(const Program &program, std::span<const std::span<const double>> inputs,
                             std::size_t size, std::size_t from, std::size_t to, const BlockTaker &take,
                             std::size_t blockSize = defaultBlockSize);

} // namespace cvtlog::formula
