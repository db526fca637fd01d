#include "log/number_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace cvtlog {

double roundToDecimals(double value, int decimals)
{
    if (!std::isfinite(value))
        return value;
    // to_chars with a precision rounds the exact binary value and breaks exact ties
    // to even; reading the digits back gives the nearest double to the rounded decimal.
    // 309 integer digits, the point, the sign and up to a few hundred decimals fit.
    std::array<char, 720> buffer;
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                         std::chars_format::fixed, decimals);
    if (ec != std::errc())
        return value;
    double rounded = 0.0;
    std::from_chars(buffer.data(), end, rounded);
    // "-0.00" reads back as -0.0, which is what rounding a small negative value gives.
    return rounded;
}

void appendShortestText(std::string &out, double value)
{
    if (std::isnan(value)) {
        out += "nan";
        return;
    }
    std::array<char, 32> buffer;
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    Q_ASSERT(ec == std::errc());
    out.append(buffer.data(), end);
}

void appendShortestRow(std::string &out, char separator, std::initializer_list<double> values)
{
    for (const double value : values) {
        out += separator;
        appendShortestText(out, value);
    }
}

namespace {

void appendTenths(std::string &out, unsigned long long tenths)
{
    out += std::to_string(tenths / 10);
    out += '.';
    out += char('0' + tenths % 10);
}

} // namespace

void appendTenthsText(std::string &out, long long tenths)
{
    if (tenths < 0)
        out += '-';
    // Through the unsigned magnitude, so the most negative count has one too.
    appendTenths(out, tenths < 0 ? 0ULL - static_cast<unsigned long long>(tenths)
                                 : static_cast<unsigned long long>(tenths));
}

void appendLoggedTenthsText(std::string &out, double tenths)
{
    // Below 2^53 every whole double is a count the integer path writes exactly.
    constexpr double exactLimit = 9007199254740992.0;
    if (std::trunc(tenths) == tenths && std::abs(tenths) < exactLimit)
        appendTenthsText(out, static_cast<long long>(tenths));
    else
        appendShortestText(out, tenths / 10.0);
}

QString loggedTenthsText(double tenths)
{
    std::string text;
    appendLoggedTenthsText(text, tenths);
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

QString sample_time_text(std::size_t k)
{
    std::string text;
    appendTenths(text, k);
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

QString shortestText(double value)
{
    std::string text;
    appendShortestText(text, value);
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

} // namespace cvtlog

QString number_text(double value, int decimals)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");

    const double rounded = cvtlog::roundToDecimals(value, decimals);
    std::array<char, 400> buffer;
    if (std::fabs(rounded) >= 1e16) {
        // Shortest digits in exponent form: 1e+16, 1.2345678901234568e+17.
        const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), rounded,
                                             std::chars_format::scientific);
        Q_ASSERT(ec == std::errc());
        return QString::fromLatin1(buffer.data(), end - buffer.data());
    }
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), rounded,
                                         std::chars_format::fixed);
    Q_ASSERT(ec == std::errc());
    QString text = QString::fromLatin1(buffer.data(), end - buffer.data());
    if (!text.contains(QLatin1Char('.')))
        text += QLatin1String(".0");
    return text;
}
