#include "log/log_reader.h"

#include "log/file_name.h"
#include "log/json_syntax.h"
#include "log/rates.h"
#include "log/text_encoding.h"

#include <simdjson.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __linux__
#include <sys/mman.h>
#endif

#include <algorithm>
#include <bit>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace cvtlog {
namespace {

using namespace simdjson;

constexpr int memberCount = int(logMembers.size());
static_assert(memberCount <= 32, "members are kept in bit masks");
using MemberValues = std::array<double, memberCount>;

constexpr int memberIndexOf(std::string_view name)
{
    for (int i = 0; i < memberCount; ++i) {
        if (logMembers[i].name == name)
            return i;
    }
    return -1;
}

constexpr int timeMember = memberIndexOf("TIME");
constexpr int vssMember = memberIndexOf("VSS");
constexpr int rpmMember = memberIndexOf("RPM");
constexpr int rrMember = memberIndexOf("RR");
static_assert(timeMember >= 0 && vssMember >= 0 && rpmMember >= 0 && rrMember >= 0, "the rates need these members");

// Finds which member a record's key names; called for every member of every record. The
// first two bytes of the key pick the one candidate (or, where names share them, the
// few), and a name of up to 7 characters is compared with its closing quote in a single
// 8-byte word.
class MemberLookup
{
public:
    constexpr MemberLookup()
    {
        for (auto &row : m_slots) {
            for (auto &slot : row)
                slot = none;
        }
        for (int i = 0; i < memberCount; ++i) {
            const std::string_view name = logMembers[i].name;
            if (name.empty())
                throw "member names are not empty";
            auto &slot = m_slots[name[0] & 31][(name.size() > 1 ? name[1] : '"') & 31];
            slot = slot == none ? std::int8_t(i) : several;
            if (name.size() < 8) {
                // The name and its closing quote, as a little-endian load of its bytes gives them.
                std::uint64_t word = 0;
                for (std::size_t k = 0; k <= name.size(); ++k)
                    word |= std::uint64_t(static_cast<unsigned char>(k < name.size() ? name[k] : '"')) << (8 * k);
                m_words[i] = word;
                m_masks[i] = name.size() == 7 ? ~std::uint64_t(0) : (std::uint64_t(1) << (8 * (name.size() + 1))) - 1;
            }
        }
    }

    // The member named by the key whose bytes start at key (after its opening quote, in a
    // buffer with at least 8 bytes after it), or -1. A key written with escapes is never
    // found here.
    int find(const char *key) const
    {
        const int slot = m_slots[key[0] & 31][key[1] & 31];
        if (slot >= 0)
            return matches(key, slot) ? slot : -1;
        if (slot == several) {
            for (int i = 0; i < memberCount; ++i) {
                if (matches(key, i))
                    return i;
            }
        }
        return -1;
    }

private:
    bool matches(const char *key, int member) const
    {
        const std::string_view name = logMembers[member].name;
        if (std::endian::native == std::endian::little && name.size() < 8) {
            std::uint64_t word;
            std::memcpy(&word, key, sizeof word);
            return (word & m_masks[member]) == m_words[member];
        }
        return std::memcmp(key, name.data(), name.size()) == 0 && key[name.size()] == '"';
    }

    static constexpr std::int8_t none = -1;
    static constexpr std::int8_t several = -2;
    std::int8_t m_slots[32][32] {};
    std::uint64_t m_words[memberCount] {};
    std::uint64_t m_masks[memberCount] {};
};

constexpr MemberLookup memberLookup;

QLatin1String memberName(int member)
{
    return QLatin1String(logMembers[member].name.data(), qsizetype(logMembers[member].name.size()));
}

// JSON's own white space: between tokens, nothing else may stand.
bool isJsonBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Blanks around a number in a string: the white space people and other tools accept.
bool isBlank(char c)
{
    return isJsonBlank(c) || c == '\f' || c == '\v';
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// For a decimal literal too large or too small for a double: whether its magnitude is
// at least 1 (so it overflows to an infinity rather than underflowing to zero).
bool magnitudeAtLeastOne(std::string_view digits)
{
    long long position = 0; // decimal exponent of the first significant digit, plus one
    bool seenSignificant = false;
    bool afterPoint = false;
    std::size_t i = 0;
    for (; i < digits.size(); ++i) {
        const char c = digits[i];
        if (c == '.') {
            afterPoint = true;
        } else if (c >= '0' && c <= '9') {
            if (c != '0')
                seenSignificant = true;
            if (!afterPoint && seenSignificant)
                ++position;
            else if (afterPoint && !seenSignificant)
                --position;
        } else {
            break;
        }
    }
    long long exponent = 0;
    if (i < digits.size() && (digits[i] == 'e' || digits[i] == 'E')) {
        ++i;
        bool negative = false;
        if (i < digits.size() && (digits[i] == '+' || digits[i] == '-'))
            negative = digits[i++] == '-';
        for (; i < digits.size() && digits[i] >= '0' && digits[i] <= '9'; ++i)
            exponent = std::min(exponent * 10 + (digits[i] - '0'), 1LL << 40);
        if (negative)
            exponent = -exponent;
    }
    return position + exponent > 0;
}

// Reads the whole of text as a decimal number or a nan/inf word; false if it is none.
bool parseDecimal(std::string_view text, double *out)
{
    if (text.empty())
        return false;
    bool negative = false;
    std::string_view body = text;
    if (body.front() == '+' || body.front() == '-') {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    if (body.empty() || body.front() == '+' || body.front() == '-')
        return false;
    double value = 0.0;
    const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
    if (end != body.data() + body.size())
        return false;
    if (ec == std::errc::result_out_of_range) {
        value = magnitudeAtLeastOne(body) ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (ec != std::errc()) {
        return false;
    }
    *out = negative ? -value : value;
    return true;
}

// A JSON number token that the fast parser refused (out of range), or a bare word.
bool parseBareToken(std::string_view token, double *out)
{
    if (token == "NaN") {
        *out = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    if (token == "Infinity" || token == "-Infinity") {
        *out = token.front() == '-' ? -std::numeric_limits<double>::infinity()
                                    : std::numeric_limits<double>::infinity();
        return true;
    }
    return !token.empty() && json_number_length(token) == token.size() && parseDecimal(token, out);
}

// Significands of up to this many digits fit in 64 bits.
constexpr std::size_t maxExactDigits = 19;

// The number of digits in a JSON number's significand from its first non-zero digit on.
std::size_t significantDigits(std::string_view token)
{
    std::size_t i = token.size() && token.front() == '-' ? 1 : 0;
    while (i < token.size() && (token[i] == '0' || token[i] == '.'))
        ++i;
    std::size_t digits = 0;
    for (; i < token.size(); ++i) {
        if (token[i] >= '0' && token[i] <= '9')
            ++digits;
        else if (token[i] != '.')
            break;
    }
    return digits;
}

// A token as the user may see it in a message: cut short, control characters escaped.
QString quotedToken(const QByteArray &token)
{
    constexpr qsizetype shown = 40;
    const QString raw = QString::fromUtf8(token.left(4 * shown));
    QString text;
    for (const QChar c : raw) {
        if (text.size() >= shown) {
            text += QStringLiteral("…");
            break;
        }
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            text += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            text += c;
    }
    return text;
}

// Asks for transparent huge pages over the whole 2 MiB pages inside [data, data + bytes):
// on virtual machines, faulting in large buffers 4 KiB at a time costs more than filling
// them.
void adviseHugePages([[maybe_unused]] void *data, [[maybe_unused]] std::size_t bytes)
{
#ifdef __linux__
    constexpr std::uintptr_t hugePage = std::uintptr_t(2) << 20;
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(data) + hugePage - 1) & ~(hugePage - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(hugePage - 1);
    if (end > begin)
        madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
#endif
}

// A value of a member nobody reads, or of a member whose value is not a number: its
// syntax still counts. A scalar is one token here; a string needs a look only where it
// holds an escape (the parser has found its end and any control character already).
bool validScalarToken(std::string_view token)
{
    switch (token.front()) {
    case '"':
        if (std::none_of(token.begin(), token.end(), [](char c) { return c == '\\'; }))
            return true;
        if (const std::size_t length = json_string_length(token))
            return trimmed(token.substr(length)).empty();
        return false;
    case 't':
        return trimmed(token) == "true";
    case 'f':
        return trimmed(token) == "false";
    case 'n':
        return trimmed(token) == "null";
    case 'N':
        return trimmed(token) == "NaN";
    case 'I':
        return trimmed(token) == "Infinity";
    default:
        token = trimmed(token);
        return token == "-Infinity" || json_number_length(token) == token.size();
    }
}

// The double nearest to a JSON number token (trailing blanks allowed). The parser's own
// conversion is exact while the significand has at most 19 digits, so that it fits in 64
// bits; longer forms go to std::from_chars. An integer has no sign of zero: -0 reads as 0.
bool readNumberToken(ondemand::value value, double *out)
{
    // The token runs on over any blanks up to the next comma or bracket.
    const std::string_view token = value.raw_json_token();
    const bool exactFast = token.size() <= maxExactDigits || significantDigits(token) <= maxExactDigits;
    if (!(exactFast && value.get_double().get(*out) == SUCCESS) && !parseBareToken(trimmed(token), out))
        return false;
    if (*out == 0.0 && std::signbit(*out) && token.find_first_of(".eE") == std::string_view::npos)
        *out = 0.0;
    return true;
}

// A read member's value as a double; false where it is not a number.
bool readValue(ondemand::value value, double *out)
{
    ondemand::json_type type;
    if (value.type().get(type)) {
        // Bare words the parser does not know as values.
        return parseBareToken(trimmed(value.raw_json_token()), out);
    }
    switch (type) {
    case ondemand::json_type::number:
        return readNumberToken(value, out);
    case ondemand::json_type::string: {
        std::string_view text;
        return !value.get_string().get(text) && parseDecimal(trimmed(text), out);
    }
    default:
        return false;
    }
}

// Derives the series record by record, in file order.
class SeriesBuilder
{
public:
    SeriesBuilder() : m_series(std::make_shared<LogSeries>()) {}

    void reserve(std::size_t records)
    {
        for (const SeriesChannel &channel : seriesChannels) {
            std::vector<double> &values = (*m_series).*channel.values;
            values.reserve(records + 1);
            adviseHugePages(values.data(), values.capacity() * sizeof(double));
        }
    }

    void add(const MemberValues &current)
    {
        LogSeries &s = *m_series;
        const RateInputs inputs = {current[timeMember], current[vssMember], current[rpmMember], current[rrMember]};
        if (m_count == 0) {
            // The first record is also element 0; the rates start with two zeros.
            appendMembers(current);
            for (int k = 0; k < 2; ++k) {
                s.data_ms2.push_back(0.0);
                s.data_revs2.push_back(0.0);
                s.data_irr.push_back(0.0);
            }
        } else {
            const Rates rates = rates_between(m_previous, inputs);
            s.data_ms2.push_back(rates.ms2);
            s.data_revs2.push_back(rates.revs2);
            s.data_irr.push_back(rates.irr);
        }
        m_previous = inputs;
        appendMembers(current);
        ++m_count;
    }

    std::shared_ptr<const LogSeries> finish()
    {
        m_series->x.reserve(m_count + 1);
        for (std::size_t k = 0; k <= m_count; ++k)
            m_series->x.push_back(double(k) * 0.1);
        return std::move(m_series);
    }

private:
    void appendMembers(const MemberValues &current)
    {
        LogSeries &s = *m_series;
        for (int i = 0; i < memberCount; ++i) {
            if (logMembers[i].series)
                (s.*logMembers[i].series).push_back(current[i]);
        }
        s.WHITEforLabel.push_back(0.0);
    }

    std::shared_ptr<LogSeries> m_series;
    RateInputs m_previous {};
    std::size_t m_count = 0;
};

// What reading a log of this many bytes needs at most: the file's bytes, the parser's
// index and string buffers when the document is parsed whole (smaller ones slice by
// slice), and the series, 11 doubles a record, with a record of at least 61 bytes where
// the number of records is not known yet.
QString outOfMemory(std::size_t bytes, std::size_t records, bool whole)
{
    constexpr double mega = 1e6;
    const double recordsGuess = records ? double(records) : double(bytes) / 61;
    const double needed = double(bytes) * (whole ? 7.0 : 1.0) + (recordsGuess + 1) * 11 * sizeof(double);
    return QStringLiteral("out of memory: reading this log of %1 MB needs about %2 MB")
        .arg(double(bytes) / mega, 0, 'f', 1)
        .arg(std::ceil(needed / mega), 0, 'f', 0);
}

class Reader
{
public:
    // skipped: bytes before json in the file (a byte-order mark), for the offsets shown;
    // replaced: offsets of bytes that were not UTF-8 in strings, nullptr before any are.
    Reader(padded_string_view json, std::size_t skipped, const std::vector<std::size_t> *replaced)
        : m_json(json), m_skipped(skipped), m_replaced(replaced)
    {
    }

    // The whole document at once: exact error messages for any input.
    LogReadResult run();
    // A large document slice by slice; nullptr whenever anything is not as expected, for
    // run() to read again and say what is wrong.
    std::shared_ptr<const LogSeries> runInSlices(std::size_t sliceSize);

    // Whether reading stopped at bytes that are not UTF-8, before any were replaced.
    bool stoppedAtInvalidUtf8() const { return m_invalidUtf8; }
    // Records counted so far (0: not known yet).
    std::size_t records() const { return m_records; }

private:
    bool readRecords(ondemand::array list, std::size_t *number, SeriesBuilder *builder);
    bool readRecord(ondemand::value record, std::size_t number, MemberValues *values);
    bool checkSyntax(ondemand::value value);
    bool parseFailed(error_code code);
    LogReadResult failure(error_code code);
    QString shownToken(std::string_view token) const;

    padded_string_view m_json;
    std::size_t m_skipped = 0;
    const std::vector<std::size_t> *m_replaced = nullptr;
    JsonSyntaxChecker m_checker;
    QString m_error;                  // what is wrong with a record's content
    error_code m_jsonError = SUCCESS; // or why the document is not JSON
    bool m_invalidUtf8 = false;
    std::size_t m_records = 0;
};

QString Reader::shownToken(std::string_view token) const
{
    QByteArray bytes(token.data(), qsizetype(std::min<std::size_t>(token.size(), 1000)));
    if (m_replaced) {
        // Show the bytes that were not UTF-8 as such, not as the '?' put in their place.
        const std::size_t begin = std::size_t(token.data() - m_json.data());
        auto it = std::lower_bound(m_replaced->begin(), m_replaced->end(), begin);
        for (; it != m_replaced->end() && *it < begin + std::size_t(bytes.size()); ++it)
            bytes[qsizetype(*it - begin)] = char(0xFF);
    }
    return quotedToken(bytes);
}

// Whether the parser gave up at bytes that are not UTF-8, which the caller replaces in
// strings before reading again.
bool Reader::parseFailed(error_code code)
{
    m_jsonError = code;
    if (code == UTF8_ERROR && !m_replaced)
        m_invalidUtf8 = true;
    return false;
}

LogReadResult Reader::failure(error_code code)
{
    if (code == MEMALLOC)
        return {nullptr, outOfMemory(m_json.length() + m_skipped, m_records, true)};
    // A document that is not JSON is never taken for a log with a bad record: the first
    // fault in its syntax comes before anything its content may be blamed for.
    const JsonSyntaxError fault = find_json_syntax_error(std::string_view(m_json.data(), m_json.length()));
    if (fault.found) {
        return {nullptr, QStringLiteral("not JSON: %1 at byte %2 (line %3, column %4)")
                             .arg(QString::fromStdString(fault.reason))
                             .arg(fault.offset + m_skipped)
                             .arg(fault.line)
                             .arg(fault.column)};
    }
    if (!m_error.isEmpty())
        return {nullptr, m_error};
    return {nullptr, QStringLiteral("not JSON: %1").arg(QString::fromUtf8(error_message(code)))};
}

bool Reader::checkSyntax(ondemand::value value)
{
    const std::string_view token = value.raw_json_token();
    std::string_view span;
    error_code code = SUCCESS;
    if (token.front() == '[') {
        ondemand::array array;
        if (!(code = value.get_array().get(array)))
            code = array.raw_json().get(span);
    } else if (token.front() == '{') {
        ondemand::object object;
        if (!(code = value.get_object().get(object)))
            code = object.raw_json().get(span);
    } else {
        return validScalarToken(token) || parseFailed(TAPE_ERROR);
    }
    if (code)
        return parseFailed(code);
    return m_checker.valid(span) || parseFailed(TAPE_ERROR);
}

bool Reader::readRecord(ondemand::value record, std::size_t number, MemberValues *values)
{
    ondemand::object object;
    if (const auto code = record.get_object().get(object)) {
        if (code != INCORRECT_TYPE)
            return parseFailed(code);
        m_error = QStringLiteral("record %1 is not an object").arg(number);
        return false;
    }
    // Of a repeated member the last one counts, whatever an earlier one holds: a value
    // that is not a number fails the record only if no later one replaces it.
    unsigned seen = 0;
    unsigned failed = 0;
    const char *failedAt[memberCount]; // where the failed value starts, set with its bit
    std::size_t failedLength[memberCount];
    const char *const end = m_json.data() + m_json.length();
    for (auto result : object) {
        ondemand::field field;
        if (const auto code = std::move(result).get(field))
            return parseFailed(code);
        const char *const key = field.key().raw();
        int member = memberLookup.find(key);
        if (member < 0) {
            // Only a key written with an escape can still name a member.
            const char *stop = key;
            while (*stop != '"' && *stop != '\\')
                ++stop;
            std::string_view unescaped;
            if (*stop != '\\') {
            } else if (!field.unescaped_key().get(unescaped)) {
                member = memberIndexOf(unescaped);
            } else if (!json_string_length(std::string_view(key - 1, std::size_t(end - key + 1)))) {
                return parseFailed(STRING_ERROR);
            } // else an escape the parser refuses but JSON allows (a lone surrogate): none of ours
        }
        ondemand::value value = field.value();
        if (member < 0) {
            if (!checkSyntax(value))
                return false;
            // Left in place, a string followed by a colon would be skipped as if it were a
            // member's name, and what follows taken for its value.
            ondemand::raw_json_string ignored;
            if (*value.raw_json_token().data() == '"' && value.get_raw_json_string().get(ignored))
                return parseFailed(TAPE_ERROR);
            continue;
        }
        seen |= 1u << member;
        if (readValue(value, &(*values)[member])) {
            failed &= ~(1u << member);
        } else {
            if (!checkSyntax(value))
                return false;
            failed |= 1u << member;
            const std::string_view token = value.raw_json_token();
            failedAt[member] = token.data();
            failedLength[member] = token.size();
        }
    }
    if (failed) {
        // The first value in the record that is not a number.
        int first = -1;
        for (int member = 0; member < memberCount; ++member) {
            if ((failed & (1u << member)) && (first < 0 || failedAt[member] < failedAt[first]))
                first = member;
        }
        const std::string_view token = trimmed(std::string_view(failedAt[first], failedLength[first]));
        const QString shown = token.front() == '{'   ? QStringLiteral("an object")
                              : token.front() == '[' ? QStringLiteral("a list")
                                                     : shownToken(token);
        m_error = QStringLiteral("record %1: \"%2\" is not a number (%3)").arg(number).arg(memberName(first), shown);
        return false;
    }
    if (seen != (1u << memberCount) - 1) {
        for (int member = 0; member < memberCount; ++member) {
            if (!(seen & (1u << member))) {
                m_error = QStringLiteral("record %1 has no \"%2\"").arg(number).arg(memberName(member));
                return false;
            }
        }
    }
    return true;
}

// The one loop over records, for the whole document and for each slice alike: number
// counts the records read before and through this list.
bool Reader::readRecords(ondemand::array list, std::size_t *number, SeriesBuilder *builder)
{
    MemberValues current {};
    for (auto element : list) {
        ondemand::value record;
        if (const auto code = element.get(record))
            return parseFailed(code);
        if (!readRecord(record, ++*number, &current))
            return false;
        builder->add(current);
    }
    return true;
}

LogReadResult Reader::run()
{
    ondemand::parser parser;
    ondemand::document doc;
    if (const auto code = parser.iterate(m_json).get(doc)) {
        parseFailed(code);
        // The caller reads again once the bytes that are not UTF-8 are replaced.
        return m_invalidUtf8 ? LogReadResult() : failure(code);
    }

    ondemand::json_type type;
    if (const auto code = doc.type().get(type))
        return failure(code);
    if (type != ondemand::json_type::array) {
        m_error = QStringLiteral("not a list of records");
        return failure(SUCCESS);
    }
    ondemand::array records;
    if (const auto code = doc.get_array().get(records))
        return failure(code);

    SeriesBuilder builder;
    std::size_t number = 0;
    if (!readRecords(records, &number, &builder))
        return failure(m_jsonError);
    // Past the end of the document there is no location; anything else is trailing content.
    const char *location = nullptr;
    if (!doc.current_location().get(location))
        return failure(TAPE_ERROR);
    if (number == 0) {
        m_error = QStringLiteral("no records");
        return failure(SUCCESS);
    }
    return {builder.finish(), QString()};
}

std::shared_ptr<const LogSeries> Reader::runInSlices(std::size_t sliceSize)
{
    // The list is cut between two records, at a comma followed by the opening brace of
    // the next record, and each slice is parsed as a list of its own: the byte before it
    // becomes '[' and the comma after it ']' (both put back afterwards). A cut that lands
    // inside a string or a nested value leaves that slice unbalanced, which the parser
    // reports, and the whole document is read again the careful way. Parsing small
    // slices keeps the parser's buffers small and warm: on the whole of a large log they
    // cost more in fresh memory than the parsing itself.
    char *const data = const_cast<char *>(m_json.data());
    const std::size_t length = m_json.length();
    std::size_t open = 0;
    while (open < length && isJsonBlank(data[open]))
        ++open;
    if (open >= length || data[open] != '[')
        return nullptr;

    ondemand::parser parser;
    SeriesBuilder builder;
    std::size_t number = 0;
    while (true) {
        // [open] is '[' or the comma before the slice's first record.
        std::size_t close = length; // one past the slice's closing byte
        if (length - open > sliceSize + sliceSize / 2) {
            std::size_t cut = open + sliceSize;
            while (cut < length) {
                if (data[cut] == ',') {
                    std::size_t next = cut + 1;
                    while (next < length && isJsonBlank(data[next]))
                        ++next;
                    if (next < length && data[next] == '{')
                        break;
                }
                ++cut;
            }
            if (cut < length)
                close = cut + 1;
        }
        const bool last = close == length;
        const char savedOpen = data[open];
        const char savedClose = data[close - 1];
        data[open] = '[';
        if (!last)
            data[close - 1] = ']';
        const std::size_t records = number;
        bool ok = true;
        {
            ondemand::document doc;
            ondemand::array list;
            const auto code = parser.iterate(padded_string_view(data + open, close - open, m_json.capacity() - open))
                                  .get(doc);
            ok = (!code || parseFailed(code)) && !doc.get_array().get(list) && readRecords(list, &number, &builder);
            // Every value of the slice is read or checked, and nothing may follow it.
            const char *location = nullptr;
            ok = ok && doc.current_location().get(location) != SUCCESS;
        }
        data[open] = savedOpen;
        data[close - 1] = savedClose;
        if (!ok || number == records)
            return nullptr;
        if (records == 0 && !last) {
            m_records = std::size_t(double(number) * double(length) / double(close) * 1.02) + 16;
            builder.reserve(m_records);
        }
        if (last)
            break;
        open = close - 1;
    }
    return builder.finish();
}

// The bytes of a file plus the parser's padding. Large buffers ask for transparent huge
// pages: on virtual machines, faulting in a big log 4 KiB at a time costs more than
// parsing it.
class FileBuffer
{
public:
    explicit FileBuffer(std::size_t size)
    {
        // Aligned to a huge page and a whole number of them, so all of it can get them.
        constexpr std::size_t hugePage = std::size_t(2) << 20;
        if (size >= 4 * hugePage) {
            const std::size_t rounded = (size + hugePage - 1) / hugePage * hugePage;
            m_data = static_cast<char *>(std::aligned_alloc(hugePage, rounded));
            if (m_data)
                adviseHugePages(m_data, rounded);
            return;
        }
        m_data = static_cast<char *>(std::malloc(size));
    }
    ~FileBuffer() { std::free(m_data); }
    FileBuffer(const FileBuffer &) = delete;
    FileBuffer &operator=(const FileBuffer &) = delete;

    char *data() const { return m_data; }

private:
    char *m_data = nullptr;
};

constexpr std::size_t defaultSliceSize = std::size_t(1) << 20;

bool onlyBlanks(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), isJsonBlank);
}

LogReadResult readPadded(padded_string_view json, std::size_t sliceSize = defaultSliceSize)
{
    const std::size_t bytes = json.length();
    if (bytes == 0)
        return {nullptr, QStringLiteral("the file is empty")};
    if (const char *encoding = wide_encoding(std::string_view(json.data(), json.length()))) {
        return {nullptr, QStringLiteral("the file is %1 text; a log must be UTF-8 (or plain ASCII)")
                             .arg(QLatin1String(encoding))};
    }
    // A UTF-8 byte-order mark is not part of the document.
    std::size_t skipped = 0;
    if (json.length() >= 3 && std::string_view(json.data(), 3) == "\xEF\xBB\xBF") {
        skipped = 3;
        json = padded_string_view(json.data() + 3, json.length() - 3, json.capacity() - 3);
    }
    if (onlyBlanks(std::string_view(json.data(), json.length()))) {
        return {nullptr, json.length() ? QStringLiteral("the file holds no JSON document, only white space")
                                       : QStringLiteral("the file holds no JSON document")};
    }

    const bool sliced = json.length() > 4 * sliceSize;
    std::vector<std::size_t> replaced;
    std::size_t records = 0;
    try {
        // At most two rounds: bytes that are not UTF-8 stop the first, and are replaced
        // in strings for the second.
        for (bool repaired = false;; repaired = true) {
            Reader reader(json, skipped, repaired ? &replaced : nullptr);
            if (sliced) {
                auto series = reader.runInSlices(sliceSize);
                records = reader.records();
                if (series)
                    return {std::move(series), QString()};
            }
            if (!reader.stoppedAtInvalidUtf8()) {
                LogReadResult result = reader.run();
                if (!reader.stoppedAtInvalidUtf8())
                    return result;
            }
            replace_non_utf8_in_strings(const_cast<char *>(json.data()), json.length(), &replaced);
        }
    } catch (const std::bad_alloc &) {
        return {nullptr, outOfMemory(bytes, records, !sliced)};
    }
}

// An open file descriptor, closed when it goes.
class FileDescriptor
{
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;

    int get() const { return m_fd; }

private:
    int m_fd = -1;
};

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// What a file that is not a regular one is, for the message.
QString fileKind(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a named pipe");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("something");
}

} // namespace

LogReadResult read_log_json(std::string_view json)
{
    return read_log_json(json, defaultSliceSize);
}

LogReadResult read_log_json(std::string_view json, std::size_t sliceSize)
{
    try {
        padded_string padded(json.data(), json.size());
        if (json.size() && !padded.data())
            return {nullptr, outOfMemory(json.size(), 0, true)};
        return readPadded(padded, std::max<std::size_t>(sliceSize, 1));
    } catch (const std::bad_alloc &) {
        return {nullptr, outOfMemory(json.size(), 0, true)};
    }
}

namespace {

LogReadResult readLogFile(const QString &path, ReadProgress *progress)
{
    // Opened without waiting, so that a named pipe without a writer cannot block; only a
    // regular file is read.
    const FileDescriptor file(::open(native_file_name(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0)
        return {nullptr, QStringLiteral("cannot open: %1").arg(systemError(errno))};
    struct stat info;
    if (::fstat(file.get(), &info) != 0)
        return {nullptr, QStringLiteral("cannot open: %1").arg(systemError(errno))};
    if (!S_ISREG(info.st_mode))
        return {nullptr, QStringLiteral("cannot open: %1, not a regular file").arg(fileKind(info.st_mode))};

    const std::uint64_t size = std::uint64_t(info.st_size);
    if (progress)
        progress->total = size;
    if (size == 0)
        return {nullptr, QStringLiteral("the file is empty")};
    if (size > SIMDJSON_MAXSIZE_BYTES)
        return {nullptr, QStringLiteral("the log is too large: %1 bytes, at most %2 can be read")
                             .arg(size)
                             .arg(quint64(SIMDJSON_MAXSIZE_BYTES))};
    try {
        FileBuffer buffer(std::size_t(size) + SIMDJSON_PADDING);
        if (!buffer.data())
            return {nullptr, outOfMemory(std::size_t(size), 0, size <= 4 * defaultSliceSize)};
        // The file may shrink while it is read; what was read is what gets parsed.
        std::size_t done = 0;
        while (done < size) {
            const ssize_t got = ::read(file.get(), buffer.data() + done, std::size_t(size) - done);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return {nullptr, QStringLiteral("cannot read: %1").arg(systemError(errno))};
            if (got == 0)
                break;
            done += std::size_t(got);
        }
        std::fill(buffer.data() + done, buffer.data() + size + SIMDJSON_PADDING, '\0');
        return readPadded(padded_string_view(buffer.data(), done, std::size_t(size) + SIMDJSON_PADDING));
    } catch (const std::bad_alloc &) {
        return {nullptr, outOfMemory(std::size_t(size), 0, size <= 4 * defaultSliceSize)};
    }
}

} // namespace

LogReadResult read_log_file(const QString &path, ReadProgress *progress)
{
    const auto cancelled = [progress] { return progress && progress->cancel; };
    if (cancelled())
        return {nullptr, QString(), true};
    LogReadResult result = readLogFile(path, progress);
    if (cancelled())
        return {nullptr, QString(), true};
    if (progress)
        progress->done = progress->total.load();
    return result;
}

} // namespace cvtlog
