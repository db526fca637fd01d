#pragma once

#include "log/formula/formula_parser.h"

#include <cstddef>
#include <vector>

// A formula compiled for evaluation in blocks: a list of steps, each over a buffer of
// about a block's samples, every step after those it reads.
//
// Evaluating the block of samples [b0, b1), step i covers [b0 - before, b1 + after)
// within the log: the window operations read their argument beyond the block's edges
// (shift by s samples: s; diff and integral: one before; smooth(n): n / 2 each side), so
// the steps below them cover those margins.
namespace cvtlog::formula {

struct Step
{
    Op op = Op::Number;
    double number = 0.0;
    long long param = 0;
    int args[3] = {-1, -1, -1}; // indices of earlier steps
    long long before = 0;
    long long after = 0;
};

struct Program
{
    std::vector<Step> steps; // the result is the last

    bool hasIntegral() const;
};

Program compileFormula(const Formula &formula);

} // namespace cvtlog::formula
