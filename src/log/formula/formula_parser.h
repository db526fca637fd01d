#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The formula language of computed channels, read into a tree.
//
//   formula  := or
//   or       := and ('||' and)*
//   and      := compare ('&&' compare)*
//   compare  := sum (('<' | '<=' | '>' | '>=' | '==' | '!=') sum)*
//   sum      := product (('+' | '-') product)*
//   product  := unary (('*' | '/') unary)*
//   unary    := ('-' | '!') unary | power
//   power    := postfix ('^' unary)?           (right to left: 2^3^2 is 2^9)
//   postfix  := primary ('[' '-'? digits ']')*  (a shift by whole samples)
//   primary  := number | name | '"' name '"' | 'time' | function '(' formula (',' formula)* ')'
//             | '(' formula ')'
//
// Numbers are read as std::from_chars reads them (1e3, .5). A channel is named by a bare
// name of letters, digits and '_' or by any text in double quotes; what names exist is
// the caller's lookup. `time` is the sample's time in seconds, k / 10.
namespace cvtlog::formula {

enum class Op : unsigned char {
    Number, Input, Time,
    Neg, Not,
    Add, Sub, Mul, Div, Pow,
    Lt, Le, Gt, Ge, Eq, Ne, And, Or,
    If,
    Abs, Sqrt, Exp, Ln, Log10, Sin, Cos, Floor, Ceil, Round,
    Min, Max, Clamp,
    Shift,    // param: samples, the value param samples later (negative: earlier)
    Diff,
    Integral,
    Smooth,   // param: the window, an odd count of samples
};

struct Node
{
    Op op = Op::Number;
    double number = 0.0;    // Number: its value
    long long param = 0;    // Input: the lookup's index; Shift: samples; Smooth: window
    std::vector<int> args;  // indices into Formula::nodes
    int column = 1;         // where the node's text starts, 1-based
};

// A parsed formula: its nodes, every node after its arguments, the root last.
struct Formula
{
    std::vector<Node> nodes;

    int root() const { return int(nodes.size()) - 1; }
};

// The index of the input a channel name stands for, or nullopt for no such channel.
using ChannelLookup = std::function<std::optional<int>(std::string_view name)>;

// The recorded channels and rates of a log, by their names in channels.h; the index is
// the channel's position in that list.
std::optional<int> logChannelLookup(std::string_view name);

struct ParseResult
{
    std::optional<Formula> formula;
    std::string problem; // what is wrong, such as "expected ')'"
    int column = 0;      // where, 1-based

    explicit operator bool() const { return formula.has_value(); }
    // "expected ')' at column 14"
    std::string message() const;
};

// The largest window of smooth(), and the largest shift in samples.
inline constexpr long long maxSmoothWindow = 100001;
inline constexpr long long maxShiftSamples = 1'000'000'000'000LL;
// The deepest nesting of brackets, signs and powers read.
inline constexpr int maxFormulaDepth = 200;

ParseResult parseFormula(std::string_view text, const ChannelLookup &lookup);

// The names a formula refers to, through the lookup, in order of first use.
std::vector<int> formulaInputs(const Formula &formula);

} // namespace cvtlog::formula
