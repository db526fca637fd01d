// libFuzzer entry point: any bytes given to the log reader must give series or an error,
// never a crash, a hang, a leak or undefined behaviour; reading in small slices on several
// threads (the path large logs take) must give exactly what reading whole on one thread
// gives; a document read as a log must be JSON; and every number read must be what
// std::from_chars makes of its token.
#include "log/json_syntax.h"
#include "log/log_reader.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// What a reader hands out keeps the series' shape: every series has N + 1 elements on the
// grid k * 0.1, and an error goes with no series.
void checkShape(const cvtlog::LogReadResult &result)
{
    if (!result.series) {
        if (result.error.isEmpty())
            std::abort();
        return;
    }
    const cvtlog::LogSeries &s = *result.series;
    const std::size_t n = s.x.size();
    if (n < 2 || !result.error.isEmpty())
        std::abort();
    for (const cvtlog::SeriesChannel &channel : cvtlog::seriesChannels) {
        if ((s.*channel.values).size() != n)
            std::abort();
    }
    for (std::size_t k = 0; k < n; ++k) {
        if (s.x[k] != double(k) * 0.1 || s.WHITEforLabel[k] != 0.0)
            std::abort();
    }
}

void checkSame(const cvtlog::LogReadResult &a, const cvtlog::LogReadResult &b)
{
    if (a.error != b.error || bool(a.series) != bool(b.series))
        std::abort();
    if (!a.series)
        return;
    // Bit for bit: the same text gives the same doubles, NaNs included.
    for (const cvtlog::SeriesChannel &channel : cvtlog::seriesChannels) {
        const std::vector<double> &x = (*a.series).*channel.values;
        const std::vector<double> &y = (*b.series).*channel.values;
        if (x.size() != y.size() || (!x.empty() && std::memcmp(x.data(), y.data(), x.size() * sizeof(double)) != 0))
            std::abort();
    }
}

// A document read as a log is JSON as a thorough check sees it (after a UTF-8 byte-order
// mark). Bytes that are not UTF-8 are taken in strings, which that check allows too.
void checkIsJson(std::string_view json, const cvtlog::LogReadResult &result)
{
    if (!result.series)
        return;
    if (json.substr(0, 3) == "\xEF\xBB\xBF")
        json.remove_prefix(3);
    if (cvtlog::find_json_syntax_error(json).found)
        std::abort();
}

bool sameBits(double a, double b)
{
    return std::isnan(a) ? std::isnan(b) : std::memcmp(&a, &b, sizeof a) == 0;
}

// The double a JSON number token stands for: std::from_chars, with strtod only to tell
// the sign and side of a value beyond a double's range; an integer -0 is 0.
double expectedNumber(const std::string &token)
{
    double value = 0.0;
    const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (end != token.data() + token.size())
        std::abort();
    if (ec == std::errc::result_out_of_range)
        value = std::strtod(token.c_str(), nullptr);
    if (value == 0.0 && token.find_first_of(".eE") == std::string::npos)
        value = 0.0;
    return value;
}

// The input's first line split at commas gives the tokens of one record's seven members,
// each written as a bare number; where every token is a JSON number, each must read as
// from_chars reads it, and as a string each must read the same (but -0 keeps its sign).
void checkNumbers(std::string_view input)
{
    input = input.substr(0, input.find('\n'));
    std::vector<std::string> tokens;
    while (tokens.size() < cvtlog::logMembers.size()) {
        const std::size_t comma = input.find(',');
        tokens.emplace_back(input.substr(0, comma));
        if (comma == std::string_view::npos)
            break;
        input.remove_prefix(comma + 1);
    }
    while (tokens.size() < cvtlog::logMembers.size())
        tokens.emplace_back("0");
    for (const std::string &token : tokens) {
        if (token.empty() || cvtlog::json_number_length(token) != token.size())
            return;
    }
    for (const bool quoted : {false, true}) {
        std::string json = "[{";
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            json += (i ? ",\"" : "\"") + std::string(cvtlog::logMembers[i].name) + "\":";
            json += quoted ? "\"" + tokens[i] + "\"" : tokens[i];
        }
        json += "}]";
        const cvtlog::LogReadResult result = cvtlog::read_log_json(json);
        if (!result)
            std::abort();
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            const auto series = cvtlog::logMembers[i].series;
            if (!series)
                continue;
            double expected = expectedNumber(tokens[i]);
            if (quoted && expected == 0.0 && tokens[i].front() == '-')
                expected = -0.0;
            if (!sameBits((*result.series.*series)[1], expected))
                std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view json(reinterpret_cast<const char *>(data), size);
    const cvtlog::LogReadResult whole = cvtlog::read_log_json(json, std::size_t(1) << 30, 1);
    checkShape(whole);
    checkIsJson(json, whole);
    // Slices of 1 byte (one record each) and of a size that follows the input's length,
    // so that the fuzzer moves the cuts around by growing and shrinking the input; on the
    // calling thread and on three.
    for (const std::size_t slice : {std::size_t(1), std::size_t(2 + size % 61)}) {
        for (const unsigned threads : {1u, 3u}) {
            const cvtlog::LogReadResult sliced = cvtlog::read_log_json(json, slice, threads);
            checkShape(sliced);
            checkSame(whole, sliced);
        }
    }
    checkNumbers(json);
    return 0;
}
