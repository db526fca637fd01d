#pragma once

#include "log/read/value_lexing.h"

#include <simdjson.h>

#include <cmath>
#include <string_view>

// A member's value as a double, straight from the parser: read for every member of
// every record, so defined here for the record loop to inline.
namespace cvtlog::reader {

// The double nearest to a JSON number token (trailing blanks allowed). The parser's own
// conversion is exact while the significand has at most 19 digits, so that it fits in 64
// bits; longer forms go to std::from_chars. An integer has no sign of zero: -0 reads as 0.
inline bool readNumberToken(simdjson::ondemand::value value, double *out)
{
    // The token runs on over any blanks up to the next comma or bracket.
    const std::string_view token = value.raw_json_token();
    const bool exactFast = token.size() <= maxExactDigits || significantDigits(token) <= maxExactDigits;
    if (!(exactFast && value.get_double().get(*out) == simdjson::SUCCESS) && !parseBareToken(trimNumberBlanks(token), out))
        return false;
    if (*out == 0.0 && std::signbit(*out) && token.find_first_of(".eE") == std::string_view::npos)
        *out = 0.0;
    return true;
}

// A read member's value as a double; false where it is not a number.
inline bool readValue(simdjson::ondemand::value value, double *out)
{
    simdjson::ondemand::json_type type;
    if (value.type().get(type)) {
        // Bare words the parser does not know as values.
        return parseBareToken(trimNumberBlanks(value.raw_json_token()), out);
    }
    switch (type) {
    case simdjson::ondemand::json_type::number:
        return readNumberToken(value, out);
    case simdjson::ondemand::json_type::string: {
        std::string_view text;
        return !value.get_string().get(text) && parseDecimal(trimNumberBlanks(text), out);
    }
    default:
        return false;
    }
}

} // namespace cvtlog::reader
