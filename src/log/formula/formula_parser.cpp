/*
 * Turns the text of a formula into a flat list of nodes by recursive descent: one method per
 * precedence level, each calling the next tighter one and adding its own node only once the
 * operands are in the list. Operands are held as indices, so they stay valid when the list
 * reallocates. The methods share one cursor into the text, which moves only forward. The first
 * mistake throws and unwinds to parseFormula(), which turns it into a message and a column, so the
 * caller gets either a whole tree or one problem.
 */
#include "log/formula/formula_parser.h"

#include "log/channels.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <system_error>

namespace cvtlog::formula {

namespace {

// The argument count is enforced for ordinary calls; shift and smooth go through
// parseWindowCall(), which fixes their shape itself.
struct Function
{
    std::string_view name;
    Op op;
    int arguments;
};

// Searched by exact, case-sensitive name, so Abs( is unknown. The size is written out: an entry
// beyond it fails to compile, one too few leaves an element with an empty name.
constexpr std::array<Function, 19> functions = {{
    {"abs", Op::Abs, 1},       {"sqrt", Op::Sqrt, 1},     {"exp", Op::Exp, 1},     {"ln", Op::Ln, 1},
    {"log10", Op::Log10, 1},   {"sin", Op::Sin, 1},       {"cos", Op::Cos, 1},     {"floor", Op::Floor, 1},
    {"ceil", Op::Ceil, 1},     {"round", Op::Round, 1},   {"min", Op::Min, 2},     {"max", Op::Max, 2},
    {"clamp", Op::Clamp, 3},   {"if", Op::If, 3},         {"shift", Op::Shift, 2}, {"diff", Op::Diff, 1},
    {"integral", Op::Integral, 1}, {"smooth", Op::Smooth, 2}, {"time", Op::Time, 0},
}};

// Written out as ranges so that the result depends on no locale and a negative char is a valid
// argument, which the <cctype> functions do not allow.
bool isNameStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool isNameChar(char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Thrown inside the parser only, caught by parseFormula().
struct Problem
{
    // Owns its text, since it is often built from pieces of the view being parsed.
    std::string what;
    std::size_t at; // offset into the text
};

// Good for one parse: the cursor and depth are not reset, and parse() moves the node list out. The
// text and the lookup are only referred to, so both must outlive the parser.
class Parser
{
public:
    Parser(std::string_view text, const ChannelLookup &lookup)
        : m_text(text)
        , m_lookup(lookup)
    {
    }

    Formula parse()
    {
        skipBlanks();
        if (m_pos == m_text.size())
            throw Problem {"empty formula", m_pos};
        // The returned index is not needed: the outermost node is added last, which is where
        // Formula::root() looks.
        parseOr();
        skipBlanks();
        // parseOr() stops without complaint at whatever it cannot continue with, so leftovers have
        // to be caught here: "1 2" gives "unexpected '2'".
        if (m_pos < m_text.size())
            throw Problem {unexpected(), m_pos};
        return std::move(m_formula);
    }

private:
    std::string_view m_text;
    const ChannelLookup &m_lookup;
    std::size_t m_pos = 0;
    // Count of parseUnary() calls now active, not of nodes made so far.
    int m_depth = 0;
    Formula m_formula;

    void skipBlanks()
    {
        while (m_pos < m_text.size() && (m_text[m_pos] == ' ' || m_text[m_pos] == '\t'))
            ++m_pos;
    }

    std::string unexpected() const
    {
        if (m_pos >= m_text.size())
            return "unexpected end of formula";
        // A byte outside printable ASCII is not quoted, as it may be one piece of a multi-byte
        // character and would garble the message. The cast makes the range test the same whether
        // char is signed or not.
        const char c = m_text[m_pos];
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f)
            return "unexpected character";
        return std::string("unexpected '") + c + "'";
    }

    // Whether the next token is `token`, taking it if so. A one-character token is not
    // the start of a longer one ('<' before '<=').
    bool take(std::string_view token)
    {
        // Blanks are skipped even if the token is then not found, so a failed take() leaves the
        // cursor on the next token, where expect() and parse() report it.
        skipBlanks();
        if (m_text.substr(m_pos, token.size()) != token)
            return false;
        if (token.size() == 1 && m_pos + 1 < m_text.size()) {
            const char next = m_text[m_pos + 1];
            if ((token == "<" || token == ">" || token == "!" || token == "=") && next == '=')
                return false;
        }
        m_pos += token.size();
        return true;
    }

    void expect(std::string_view token)
    {
        if (!take(token))
            throw Problem {"expected '" + std::string(token) + "'", m_pos};
    }

    // Appends a node and returns its index. The arguments must already be in the list, which keeps
    // it in an order where one forward pass meets operands before their operator: a-b-c becomes a,
    // b, Sub(0,1), c, Sub(2,3).
    int add(Op op, std::vector<int> args, std::size_t at, double number = 0.0, long long param = 0)
    {
        Node node;
        node.op = op;
        node.number = number;
        node.param = param;
        node.args = std::move(args);
        node.column = int(at) + 1;
        m_formula.nodes.push_back(std::move(node));
        return int(m_formula.nodes.size()) - 1;
    }

    // The right operand is parsed before the call, so the operator's node follows both.
    int binary(Op op, int left, int right, std::size_t at) { return add(op, {left, right}, at); }

    int parseOr()
    {
        // Taken after the blanks, so that the operator's column is that of its left operand's
        // first character; all operators of one chain share it.
        const std::size_t start = (skipBlanks(), m_pos);
        int left = parseAnd();
        while (take("||"))
            left = binary(Op::Or, left, parseAnd(), start);
        return left;
    }

    int parseAnd()
    {
        const std::size_t start = (skipBlanks(), m_pos);
        int left = parseCompare();
        while (take("&&"))
            left = binary(Op::And, left, parseCompare(), start);
        return left;
    }

    // Comparisons chain to the left like sums, each giving 1 or 0 to the next: 3 > 2 > 1 is (3 >
    // 2) > 1, that is 1 > 1, which is 0.
    int parseCompare()
    {
        const std::size_t start = (skipBlanks(), m_pos);
        int left = parseSum();
        for (;;) {
            Op op;
            if (take("<="))
                op = Op::Le;
            else if (take(">="))
                op = Op::Ge;
            else if (take("=="))
                op = Op::Eq;
            else if (take("!="))
                op = Op::Ne;
            else if (take("<"))
                op = Op::Lt;
            else if (take(">"))
                op = Op::Gt;
            else
                return left;
            left = binary(op, left, parseSum(), start);
        }
    }

    int parseSum()
    {
        const std::size_t start = (skipBlanks(), m_pos);
        int left = parseProduct();
        for (;;) {
            if (take("+"))
                left = binary(Op::Add, left, parseProduct(), start);
            else if (take("-"))
                left = binary(Op::Sub, left, parseProduct(), start);
            else
                return left;
        }
    }

    int parseProduct()
    {
        const std::size_t start = (skipBlanks(), m_pos);
        int left = parseUnary();
        for (;;) {
            if (take("*"))
                left = binary(Op::Mul, left, parseUnary(), start);
            else if (take("/"))
                left = binary(Op::Div, left, parseUnary(), start);
            else
                return left;
        }
    }

    // Every nesting passes here, so the depth is held here too: a formula of thousands of
    // brackets would otherwise end the program with its stack.
    int parseUnary()
    {
        skipBlanks();
        const std::size_t start = m_pos;
        // The outermost expression counts as one level, so 199 brackets around a number pass and
        // 200 are refused. Siblings do not add up, as the level is given back on return; a throw
        // skips that, but ends the parse anyway.
        if (++m_depth > maxFormulaDepth)
            throw Problem {"formula nested too deeply", start};
        int node;
        if (take("-"))
            node = add(Op::Neg, {parseUnary()}, start);
        else if (take("!"))
            node = add(Op::Not, {parseUnary()}, start);
        else
            node = parsePower();
        --m_depth;
        return node;
    }

    // The base is a postfix and the exponent a unary, so a sign in front applies to the whole
    // power, -2^2 being -(2^2) = -4, while 2^-1 needs no brackets.
    int parsePower()
    {
        skipBlanks();
        const std::size_t start = m_pos;
        const int base = parsePostfix();
        if (take("^"))
            return binary(Op::Pow, base, parseUnary(), start);
        return base;
    }

    // A whole number of samples, with an optional minus.
    long long parseSamples(const char *what)
    {
        skipBlanks();
        const std::size_t start = m_pos;
        const bool negative = take("-");
        skipBlanks();
        const std::size_t digits = m_pos;
        while (m_pos < m_text.size() && isDigit(m_text[m_pos]))
            ++m_pos;
        long long count = 0;
        const auto result = std::from_chars(m_text.data() + digits, m_text.data() + m_pos, count);
        // Tested before the conversion's result, so x[], x[1.5] and x[2s] are reported as not
        // whole numbers, and only a pure run of digits can be too large.
        if (digits == m_pos || (m_pos < m_text.size() && (isNameChar(m_text[m_pos]) || m_text[m_pos] == '.')))
            throw Problem {what, start};
        if (result.ec != std::errc() || count > maxShiftSamples)
            throw Problem {"shift too large", start};
        return negative ? -count : count;
    }

    int parsePostfix()
    {
        skipBlanks();
        const std::size_t start = m_pos;
        int value = parsePrimary();
        // Suffixes apply to any primary, brackets included, and may repeat: x[1][2] is a Shift by
        // 2 of a Shift by 1.
        while (take("[")) {
            const long long samples = parseSamples("expected a whole number of samples");
            expect("]");
            value = add(Op::Shift, {value}, start, 0.0, samples);
        }
        return value;
    }

    // The cursor must be on a digit or a point. A lone point converts to nothing and is reported
    // as unexpected.
    double parseNumber()
    {
        const std::size_t start = m_pos;
        double value = 0.0;
        const auto result = std::from_chars(m_text.data() + m_pos, m_text.data() + m_text.size(), value);
        if (result.ec == std::errc::invalid_argument)
            throw Problem {unexpected(), start};
        // Moved before the range check so that the message can quote the whole number, such as
        // 1e999.
        m_pos = std::size_t(result.ptr - m_text.data());
        if (result.ec == std::errc::result_out_of_range)
            throw Problem {"number '" + std::string(m_text.substr(start, m_pos - start)) + "' out of a double's range",
                           start};
        // Refuses 2x and 1.2.3 as a whole, instead of reading a number and stumbling over the
        // rest.
        if (m_pos < m_text.size() && (isNameChar(m_text[m_pos]) || m_text[m_pos] == '.'))
            throw Problem {"malformed number", start};
        return value;
    }

    int channel(std::string_view name, std::size_t at)
    {
        // An empty lookup knows no channels; calling it would throw std::bad_function_call.
        const std::optional<int> index = m_lookup ? m_lookup(name) : std::nullopt;
        if (!index)
            throw Problem {"unknown channel '" + std::string(name) + "'", at};
        return add(Op::Input, {}, at, 0.0, *index);
    }

    int parsePrimary()
    {
        skipBlanks();
        const std::size_t start = m_pos;
        if (m_pos >= m_text.size())
            throw Problem {unexpected(), m_pos};
        const char c = m_text[m_pos];
        if (isDigit(c) || c == '.')
            return add(Op::Number, {}, start, parseNumber());
        if (c == '(') {
            ++m_pos;
            // Brackets leave no node of their own: in (a+b)*c the sum has column 2, the product
            // column 1.
            const int inner = parseOr();
            expect(")");
            return inner;
        }
        if (c == '"') {
            const std::size_t close = m_text.find('"', m_pos + 1);
            if (close == std::string_view::npos)
                throw Problem {"no closing '\"'", start};
            m_pos = close + 1;
            return channel(m_text.substr(start + 1, close - start - 1), start);
        }
        if (!isNameStart(c))
            throw Problem {unexpected(), m_pos};
        while (m_pos < m_text.size() && isNameChar(m_text[m_pos]))
            ++m_pos;
        const std::string_view name = m_text.substr(start, m_pos - start);
        skipBlanks();
        // The bracket alone decides between function and channel, blanks before it allowed: a bare
        // abs is looked up as a channel. Likewise "time" in quotes is a channel name, not the
        // time.
        const bool call = m_pos < m_text.size() && m_text[m_pos] == '(';
        if (!call) {
            if (name == "time")
                return add(Op::Time, {}, start);
            return channel(name, start);
        }
        const auto function = std::find_if(functions.begin(), functions.end(),
                                           [&](const Function &f) { return f.name == name; });
        if (function == functions.end() || function->op == Op::Time)
            throw Problem {"unknown function '" + std::string(name) + "'", start};
        ++m_pos;
        if (function->op == Op::Shift || function->op == Op::Smooth)
            return parseWindowCall(*function, start);
        std::vector<int> args;
        // An empty list is accepted here so that abs() fails with the count message rather than as
        // an unexpected ')'.
        if (!take(")")) {
            do
                args.push_back(parseOr());
            while (take(","));
            expect(")");
        }
        if (int(args.size()) != function->arguments)
            throw Problem {std::string(name) + " takes " + std::to_string(function->arguments)
                               + (function->arguments == 1 ? " argument" : " arguments"),
                           start};
        return add(function->op, std::move(args), start);
    }

    // shift(x, seconds) and smooth(x, n): an expression and a number written out.
    int parseWindowCall(const Function &function, std::size_t start)
    {
        const int argument = parseOr();
        expect(",");
        skipBlanks();
        const std::size_t at = m_pos;
        // The second argument is read as a literal, not an expression, because the node stores it
        // as a fixed integer: shift(x, 1+1) fails at the '+'.
        const bool negative = take("-");
        skipBlanks();
        if (m_pos >= m_text.size() || !(isDigit(m_text[m_pos]) || m_text[m_pos] == '.'))
            throw Problem {function.op == Op::Shift ? "shift needs a time in seconds, a number"
                                                    : "smooth needs an odd window",
                           at};
        double number = parseNumber();
        number = negative ? -number : number;
        expect(")");
        if (function.op == Op::Shift) {
            // Seconds to samples at 10 per second, to the nearest and halves away from zero: -1.5
            // gives -15, 0.25 gives 3. The limit is checked while still a double, since converting
            // an out-of-range double to an integer is undefined.
            const double samples = std::round(number * 10.0);
            if (!(std::fabs(samples) <= double(maxShiftSamples)))
                throw Problem {"shift too large", at};
            return add(Op::Shift, {argument}, start, 0.0, static_cast<long long>(samples));
        }
        // Judged by value, not spelling: 1.1e1 passes as 11, while 4, 2.5 and -3 are refused.
        if (!(number >= 1.0 && number <= double(maxSmoothWindow) && number == std::floor(number)
              && std::fmod(number, 2.0) == 1.0))
            throw Problem {"smooth needs an odd window", at};
        return add(Op::Smooth, {argument}, start, 0.0, static_cast<long long>(number));
    }
};

} // namespace

// Turns the negative index that stands for no channel into nullopt, which the parser reports as
// unknown.
std::optional<int> logChannelLookup(std::string_view name)
{
    const int index = channelIndex(name);
    if (index < 0)
        return std::nullopt;
    return index;
}

// Meaningful only after a failed parse; otherwise the problem is empty and the column 0.
std::string ParseResult::message() const
{
    return problem + " at column " + std::to_string(column);
}

ParseResult parseFormula(std::string_view text, const ChannelLookup &lookup)
{
    ParseResult result;
    try {
        result.formula = Parser(text, lookup).parse();
    } catch (const Problem &problem) {
        result.problem = problem.what;
        result.column = int(problem.at) + 1;
    }
    return result;
}

// Nodes are stored in the order their text was read, so a forward scan that skips known indices
// gives the order of first use: b + a*b yields b, then a.
std::vector<int> formulaInputs(const Formula &formula)
{
    std::vector<int> inputs;
    for (const Node &node : formula.nodes) {
        if (node.op == Op::Input && std::find(inputs.begin(), inputs.end(), int(node.param)) == inputs.end())
            inputs.push_back(int(node.param));
    }
    return inputs;
}

} // namespace cvtlog::formula
