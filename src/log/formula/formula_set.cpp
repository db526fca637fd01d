/*
 * Parses named formulas that may read each other, orders them and evaluates them.
 * parseFormulaSet() compiles each text and notes which formulas it reads; orderFormulas() turns
 * those notes into an order or a cycle. evaluateFormulaSet() follows the order, passing each
 * result on as an input of later formulas. Input numbers join the stages, so the base spans given
 * at evaluation must number the baseCount used in parsing.
 */
#include "log/formula/formula_set.h"

#include "log/channels.h"

#include <algorithm>

namespace cvtlog::formula {

Ordering orderFormulas(const std::vector<std::vector<std::size_t>> &reads)
{
    // Depth first: a formula is placed once everything it reads is; one met again while
    // its own reads are still being placed closes a cycle, the path since it.
    enum Mark { Unseen, Open, Placed };
    Ordering result;
    std::vector<Mark> marks(reads.size(), Unseen);
    std::vector<std::size_t> path;
    const auto visit = [&](auto &self, std::size_t j) -> bool {
        if (marks[j] == Placed)
            return true;
        // Open formulas are those on the path, so the find succeeds. With reads {{1}, {2}, {1}}
        // the path is 0, 1, 2 when 1 is met again: the cycle is 1, 2, 1, without the 0 that merely
        // led there.
        if (marks[j] == Open) {
            const auto from = std::find(path.begin(), path.end(), j);
            result.cycle.assign(from, path.end());
            result.cycle.push_back(j);
            return false;
        }
        marks[j] = Open;
        path.push_back(j);
        for (std::size_t read : reads[j]) {
            if (!self(self, read))
                return false;
        }
        path.pop_back();
        marks[j] = Placed;
        result.order.push_back(j);
        return true;
    };
    for (std::size_t j = 0; j < reads.size(); ++j) {
        if (!visit(visit, j)) {
            // Formulas placed before the cycle was met are dropped, so a cycle comes with an empty
            // order.
            result.order.clear();
            return result;
        }
    }
    return result;
}

FormulaSet parseFormulaSet(const std::vector<NamedFormula> &formulas, const ChannelLookup &base, int baseCount)
{
    FormulaSet set;
    const ChannelLookup lookup = [&](std::string_view name) -> std::optional<int> {
        // A base channel hides a formula of the same name, and of two formulas with one name the
        // first is found. The search runs over the names given, so a formula may read one that is
        // parsed later.
        if (const std::optional<int> index = base ? base(name) : std::nullopt)
            return index;
        for (std::size_t j = 0; j < formulas.size(); ++j) {
            if (formulas[j].name == name)
                return baseCount + int(j);
        }
        return std::nullopt;
    };
    std::vector<std::vector<std::size_t>> reads;
    for (std::size_t j = 0; j < formulas.size(); ++j) {
        const ParseResult parsed = parseFormula(formulas[j].text, lookup);
        if (!parsed) {
            set.reason = parsed.message();
            set.problem = formulas[j].name + ": " + set.reason;
            set.culprit = j;
            // A failed set keeps no programs, so evaluating it yields no values.
            set.programs.clear();
            return set;
        }
        std::vector<std::size_t> read;
        for (int input : formulaInputs(*parsed.formula)) {
            if (input >= baseCount)
                read.push_back(std::size_t(input - baseCount));
        }
        reads.push_back(std::move(read));
        set.programs.push_back(compileFormula(*parsed.formula));
    }
    Ordering ordering = orderFormulas(reads);
    if (!ordering.cycle.empty()) {
        std::string names;
        for (std::size_t j : ordering.cycle)
            names += (names.empty() ? "" : " -> ") + formulas[j].name;
        set.problem = set.reason = names + " reads itself";
        set.culprit = ordering.cycle.front();
        set.programs.clear();
        return set;
    }
    set.order = std::move(ordering.order);
    return set;
}

std::vector<std::span<const double>> logChannelInputs(const LogSeries &series)
{
    std::vector<std::span<const double>> inputs;
    for (const Channel &channel : channels)
        inputs.emplace_back(series.*channel.series);
    return inputs;
}

std::vector<std::vector<double>> evaluateFormulaSet(const FormulaSet &set,
                                                    std::span<const std::span<const double>> base,
                                                    std::size_t size)
{
    std::vector<std::vector<double>> values(set.programs.size());
    std::vector<std::span<const double>> inputs(base.begin(), base.end());
    // Formula inputs start as empty spans, each filled once its formula has run.
    inputs.resize(base.size() + set.programs.size());
    for (std::size_t j : set.order) {
        values[j] = evaluateFormula(set.programs[j], inputs, size);
        // The span points into values[j], which stays put because values got its full size
        // beforehand and each entry is assigned once.
        inputs[base.size() + j] = values[j];
    }
    return values;
}

} // namespace cvtlog::formula
