#pragma once

#include "log/formula/formula_eval.h"
#include "log/formula/formula_parser.h"
#include "log/series.h"

#include <cstddef>
#include <span>
#include <string>
#include <vector>

// Computed channels that may read each other: each named formula reads the log's
// channels (inputs 0 ... baseCount - 1, as the base lookup names them) and the other
// formulas by name (input baseCount + j for the j-th formula). They are evaluated in an
// order where each comes after those it reads; a formula that reads itself, directly or
// through others, is refused.
namespace cvtlog::formula {

struct NamedFormula
{
    std::string name;
    std::string text;
};

struct FormulaSet
{
    std::vector<Program> programs;  // in the order given
    std::vector<std::size_t> order; // an order of evaluation, formulas read before their readers
    std::string problem;            // "slip: expected ')' at column 14", "a -> b -> a reads itself"
    std::string reason;             // the problem without the formula's name in front
    std::size_t culprit = 0;        // the formula the problem lies in

    explicit operator bool() const { return problem.empty(); }
};

// The order a formula must come in: the indices of formulas, each after those it reads,
// or the cycle as the names "a -> b -> a". reads[j] are the formulas formula j reads.
struct Ordering
{
    std::vector<std::size_t> order;
    std::vector<std::size_t> cycle; // the first formula repeated at the end
};
Ordering orderFormulas(const std::vector<std::vector<std::size_t>> &reads);

FormulaSet parseFormulaSet(const std::vector<NamedFormula> &formulas, const ChannelLookup &base, int baseCount);

// The log's channels as inputs, in the order of channels.h (the order logChannelLookup()
// numbers them).
std::vector<std::span<const double>> logChannelInputs(const LogSeries &series);

// Every formula's values over the base inputs' first `size` samples, in the order given.
std::vector<std::vector<double>> evaluateFormulaSet(const FormulaSet &set,
                                                    std::span<const std::span<const double>> base,
                                                    std::size_t size);

} // namespace cvtlog::formula
