/*
 * Flattens a parsed formula into steps and works out how far past a block each step must reach. A
 * backward pass hands margins from nodes to their arguments; a forward pass then copies nodes to
 * steps at the same indices, so argument indices stay valid.
 */
#include "log/formula/formula_program.h"

#include <algorithm>

namespace cvtlog::formula {

bool Program::hasIntegral() const
{
    return std::any_of(steps.begin(), steps.end(), [](const Step &step) { return step.op == Op::Integral; });
}

Program compileFormula(const Formula &formula)
{
    // The margins go from the root down; the nodes lie after their arguments, so walking
    // them backwards reaches every parent before its arguments.
    const std::size_t count = formula.nodes.size();
    std::vector<long long> before(count, 0), after(count, 0);
    for (std::size_t i = count; i-- > 0;) {
        const Node &node = formula.nodes[i];
        long long b = before[i], a = after[i];
        switch (node.op) {
        // A shift moves the window without widening it: shift by 3 turns margins 0, 0 into -3, 3,
        // the range [b0 + 3, b1 + 3).
        case Op::Shift:
            b -= node.param;
            a += node.param;
            break;
        case Op::Diff:
        case Op::Integral:
            b += 1;
            break;
        case Op::Smooth:
            b += node.param / 2;
            a += node.param / 2;
            break;
        default:
            break;
        }
        // Margins add up down the tree: smooth(5) over diff over x gives diff 2, 2 and x 3, 2.
        for (int arg : node.args) {
            before[std::size_t(arg)] = b;
            after[std::size_t(arg)] = a;
        }
    }
    Program program;
    program.steps.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const Node &node = formula.nodes[i];
        Step step;
        step.op = node.op;
        step.number = node.number;
        step.param = node.param;
        for (std::size_t k = 0; k < node.args.size() && k < 3; ++k)
            step.args[k] = node.args[k];
        step.before = before[i];
        step.after = after[i];
        program.steps.push_back(step);
    }
    return program;
}

} // namespace cvtlog::formula
