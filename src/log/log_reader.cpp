#include "log/log_reader.h"

#include "log/json_syntax.h"
#include "log/rates.h"
#include "log/read/platform.h"
#include "log/read/value_lexing.h"
#include "log/scratch_memory.h"
#include "log/text_encoding.h"

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <new>
#include <thread>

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

// The double nearest to a JSON number token (trailing blanks allowed). The parser's own
// conversion is exact while the significand has at most 19 digits, so that it fits in 64
// bits; longer forms go to std::from_chars. An integer has no sign of zero: -0 reads as 0.
bool readNumberToken(ondemand::value value, double *out)
{
    // The token runs on over any blanks up to the next comma or bracket.
    const std::string_view token = value.raw_json_token();
    const bool exactFast = token.size() <= reader::maxExactDigits || reader::significantDigits(token) <= reader::maxExactDigits;
    if (!(exactFast && value.get_double().get(*out) == SUCCESS) && !reader::parseBareToken(reader::trimNumberBlanks(token), out))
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
        return reader::parseBareToken(reader::trimNumberBlanks(value.raw_json_token()), out);
    }
    switch (type) {
    case ondemand::json_type::number:
        return readNumberToken(value, out);
    case ondemand::json_type::string: {
        std::string_view text;
        return !value.get_string().get(text) && reader::parseDecimal(reader::trimNumberBlanks(text), out);
    }
    default:
        return false;
    }
}

// The records of a slice, member by member, and the rates between them: element k of a
// rate is derived from records k - 1 and k, so element 0 is left for the joiner, which
// has the record before.
struct SliceRecords
{
    std::array<std::vector<double, ScratchAllocator<double>>, memberCount> members;
    std::array<std::vector<double, ScratchAllocator<double>>, 3> rates; // ms2, revs2, irr

    std::size_t size() const { return members[0].size(); }
    RateInputs inputs(std::size_t k) const
    {
        return {members[timeMember][k], members[vssMember][k], members[rpmMember][k], members[rrMember][k]};
    }
    void push(const MemberValues &values)
    {
        for (int i = 0; i < memberCount; ++i)
            members[i].push_back(values[i]);
    }
    void clear()
    {
        for (auto &member : members)
            member.clear();
        for (auto &rate : rates)
            rate.clear();
    }
    void deriveRates()
    {
        const std::size_t n = size();
        for (auto &rate : rates)
            rate.resize(n);
        for (std::size_t k = 1; k < n; ++k) {
            const Rates r = rates_between(inputs(k - 1), inputs(k));
            rates[0][k] = r.ms2;
            rates[1][k] = r.revs2;
            rates[2][k] = r.irr;
        }
    }
};

// Derives the series slice by slice, in file order.
class SeriesBuilder
{
public:
    SeriesBuilder() : m_series(std::make_shared<LogSeries>()) {}

    // Room for at most records records, with huge pages asked for over the part that
    // the expected number fills: the rest, if it is used at all, takes small ones, so that
    // no huge page is held for a few elements.
    void reserve(std::size_t records, std::size_t expected)
    {
        for (const SeriesChannel &channel : seriesChannels) {
            std::vector<double> &values = (*m_series).*channel.values;
            values.reserve(records + 1);
            platform::adviseHugePages(values.data(), std::min(records, expected) * sizeof(double));
        }
    }

    // Where the expected records go: memory that may be faulted in ahead of them.
    std::vector<std::pair<char *, std::size_t>> expectedRegions(std::size_t expected) const
    {
        std::vector<std::pair<char *, std::size_t>> regions;
        for (const SeriesChannel &channel : seriesChannels) {
            std::vector<double> &values = (*m_series).*channel.values;
            regions.emplace_back(reinterpret_cast<char *>(values.data()),
                                 std::min(values.capacity(), expected) * sizeof(double));
        }
        return regions;
    }

    std::size_t count() const { return m_count; }

    // Appends a slice's records, the rates between them already derived.
    void append(const SliceRecords &records)
    {
        const std::size_t n = records.size();
        if (n == 0)
            return;
        LogSeries &s = *m_series;
        std::vector<double> LogSeries::*const rateSeries[3] = {&LogSeries::data_ms2, &LogSeries::data_revs2,
                                                                &LogSeries::data_irr};
        if (m_count == 0) {
            // The first record is also element 0; the rates start with two zeros.
            for (int i = 0; i < memberCount; ++i) {
                if (logMembers[i].series)
                    (s.*logMembers[i].series).push_back(records.members[i][0]);
            }
            s.WHITEforLabel.push_back(0.0);
            for (auto series : rateSeries)
                (s.*series).insert((s.*series).end(), 2, 0.0);
        } else {
            const Rates rates = rates_between(m_previous, records.inputs(0));
            s.data_ms2.push_back(rates.ms2);
            s.data_revs2.push_back(rates.revs2);
            s.data_irr.push_back(rates.irr);
        }
        for (int k = 0; k < 3; ++k)
            (s.*rateSeries[k]).insert((s.*rateSeries[k]).end(), records.rates[k].begin() + 1, records.rates[k].end());
        for (int i = 0; i < memberCount; ++i) {
            if (logMembers[i].series)
                (s.*logMembers[i].series).insert((s.*logMembers[i].series).end(), records.members[i].begin(), records.members[i].end());
        }
        s.WHITEforLabel.insert(s.WHITEforLabel.end(), n, 0.0);
        m_previous = records.inputs(n - 1);
        m_count += n;
    }

    std::shared_ptr<const LogSeries> finish()
    {
        m_series->x.reserve(m_count + 1);
        for (std::size_t k = 0; k <= m_count; ++k)
            m_series->x.push_back(double(k) * 0.1);
        return std::move(m_series);
    }

private:
    std::shared_ptr<LogSeries> m_series;
    RateInputs m_previous {};
    std::size_t m_count = 0;
};

// The fewest bytes a record can take: every member with a one-digit value, and the comma
// to the next record.
constexpr std::size_t minRecordBytes = [] {
    std::size_t bytes = 2 + 1 + (logMembers.size() - 1);
    for (const LogMember &member : logMembers)
        bytes += member.name.size() + 4; // "NAME":0
    return bytes;
}();

// What reading a log of this many bytes needs: the series, a double a record for each (at most
// one record in minRecordBytes where the number is not known yet), and the buffers of
// the slices being parsed, each several times its bytes with the parser's index.
// The messages of a document that is not JSON: where its syntax fails, or what the
// parser says.
QString notJsonAt(const QString &reason, std::size_t byte, std::size_t line, std::size_t column)
{
    return QStringLiteral("not JSON: %1 at byte %2 (line %3, column %4)").arg(reason).arg(byte).arg(line).arg(column);
}

QString notJson(error_code code)
{
    return QStringLiteral("not JSON: %1").arg(QString::fromUtf8(error_message(code)));
}

QString outOfMemory(std::size_t bytes, std::size_t records, std::size_t sliceBytes)
{
    constexpr double mega = 1e6;
    const double recordsGuess = records ? double(records) : double(bytes) / double(minRecordBytes);
    const double needed = double(sliceBytes) * 7.0 + (recordsGuess + 1) * seriesChannels.size() * sizeof(double);
    return QStringLiteral("out of memory: reading this log of %1 MB needs about %2 MB")
        .arg(double(bytes) / mega, 0, 'f', 1)
        .arg(std::ceil(needed / mega), 0, 'f', 0);
}

// A growable byte buffer with the parser's padding after its bytes.
class ByteBuffer
{
public:
    ByteBuffer() = default;
    ~ByteBuffer() { std::free(m_data); }
    ByteBuffer(const ByteBuffer &) = delete;
    ByteBuffer &operator=(const ByteBuffer &) = delete;
    ByteBuffer(ByteBuffer &&other) noexcept { swap(other); }
    ByteBuffer &operator=(ByteBuffer &&other) noexcept
    {
        swap(other);
        return *this;
    }
    void swap(ByteBuffer &other) noexcept
    {
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
    }

    char *data() const { return m_data; }
    std::size_t size() const { return m_size; }
    // Bytes that may be read from data(): the size and the padding.
    std::size_t capacity() const { return m_capacity; }
    std::string_view view() const { return {m_data, m_size}; }

    // Keeps the bytes before size; throws std::bad_alloc.
    void resize(std::size_t size)
    {
        if (size + SIMDJSON_PADDING > m_capacity) {
            const std::size_t capacity = std::max(size + SIMDJSON_PADDING, m_capacity + m_capacity / 2);
            char *data = static_cast<char *>(std::realloc(m_data, capacity));
            if (!data)
                throw std::bad_alloc();
            m_data = data;
            m_capacity = capacity;
        }
        m_size = size;
        std::memset(m_data + m_size, 0, SIMDJSON_PADDING);
    }
    void append(const char *bytes, std::size_t count)
    {
        if (count == 0)
            return;
        const std::size_t at = m_size;
        resize(m_size + count);
        std::memcpy(m_data + at, bytes, count);
    }
    void assign(const char *bytes, std::size_t count)
    {
        resize(0);
        append(bytes, count);
    }

private:
    char *m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

// Where the bytes of a log come from, front to back.
class ByteSource
{
public:
    virtual ~ByteSource() = default;
    // Up to count bytes into to; 0 at the end, or on an error, which error() then says.
    virtual std::size_t read(char *to, std::size_t count) = 0;
    const QString &error() const { return m_error; }

protected:
    QString m_error;
};

class MemorySource : public ByteSource
{
public:
    explicit MemorySource(std::string_view bytes) : m_bytes(bytes) {}
    std::size_t read(char *to, std::size_t count) override
    {
        count = std::min(count, m_bytes.size());
        if (count == 0)
            return 0;
        std::memcpy(to, m_bytes.data(), count);
        m_bytes.remove_prefix(count);
        return count;
    }

private:
    std::string_view m_bytes;
};

// A regular file up to the size it had when it was opened: it may shrink while it is
// read, and what was read is what gets parsed.
class FileSource : public ByteSource
{
public:
    FileSource(platform::InputFile &file, std::uint64_t size) : m_file(file), m_left(size) {}
    std::size_t read(char *to, std::size_t count) override
    {
        count = std::size_t(std::min<std::uint64_t>(count, m_left));
        if (count == 0)
            return 0;
        const std::ptrdiff_t got = m_file.read(to, count);
        if (got < 0) {
            m_error = QStringLiteral("cannot read: %1").arg(m_file.error());
            return 0;
        }
        m_left -= std::uint64_t(got);
        return std::size_t(got);
    }

private:
    platform::InputFile &m_file;
    std::uint64_t m_left;
};

// A part of the document cut between two records (or the whole of it). Its bytes run
// from the list's opening bracket, or from the comma before its first record, to the
// comma after its last record (that comma is the next slice's first byte too), or to the
// end of the document. For parsing, the first byte becomes '[' and the last comma ']'.
struct Slice
{
    enum class Status { Queued, Parsed, Failed, Longer, Open, Cancelled };
    struct Failure
    {
        enum Kind { Content, Syntax, Parser, Memory };
        Kind kind = Parser;
        std::size_t record = 0;   // Content: the record of the slice, from 1
        QString text;             // Content: what follows "record N"; Syntax: the reason
        std::size_t at = 0;       // Syntax: offset in bytes
        std::size_t newlines = 0; // Syntax: line feeds in bytes before at
        std::size_t column = 0;   // Syntax: characters after the last of them (or from the start)
        error_code code = SUCCESS;
    };

    ByteBuffer bytes;
    std::size_t base = 0;  // document offset (after a byte-order mark) of bytes[0]
    std::size_t start = 0; // the list's opening byte in bytes: blanks may stand before the first
    bool last = false;     // runs to the end of the document
    bool probe = false;    // only the start of what follows, where no cut has been found yet
    bool repaired = false; // bytes that were not UTF-8 in strings have been replaced
    std::vector<std::size_t> replaced; // their offsets from bytes[start], ascending

    Status status = Status::Queued;
    bool done = false;
    SliceRecords values;
    std::size_t newlines = 0; // line feeds in the slice's own bytes
    std::size_t column = 0;   // characters after the last of them (or in all, where none)
    Failure failure;

    // Holds the opening bracket: the document's first slice, the only one at offset 0.
    bool first() const { return base == 0; }
    char *text() const { return bytes.data() + start; }
    std::size_t textLength() const { return bytes.size() - start; }
    // Whether the slice ends at a cut, in a comma that parsing turns into ']'.
    bool cut() const { return !last && !probe; }
};

// Line feeds in text, counted in blocks short enough for a byte per lane.
std::size_t countNewlines(const char *text, std::size_t length)
{
    std::size_t total = 0;
    while (length) {
        const std::size_t block = std::min<std::size_t>(length, 255 * 16);
        unsigned char lanes[16] = {};
        std::size_t i = 0;
        for (; i + 16 <= block; i += 16) {
            for (int k = 0; k < 16; ++k)
                lanes[k] += text[i + k] == '\n';
        }
        for (; i < block; ++i)
            total += text[i] == '\n';
        for (const unsigned char lane : lanes)
            total += lane;
        text += block;
        length -= block;
    }
    return total;
}

// Characters in valid UTF-8: the bytes that start a sequence.
std::size_t characters(const char *text, std::size_t length)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < length; ++i)
        count += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    return count;
}

// Parses slices, one at a time, with a parser of its own: one per thread.
class SliceParser
{
public:
    explicit SliceParser(std::size_t capacity) : m_capacity(capacity) {}

    // Reads the slice's records into its values, or finds what fails it: the first fault
    // in the slice, a fault of syntax at the cut (the cut lies inside a record, and the
    // slice must run on: Longer), or, in a probe, none yet (Open).
    void process(Slice &slice);

private:
    bool parseList(Slice &slice, std::size_t length);
    bool parseRepairing(Slice &slice, std::size_t length);
    void resolve(Slice &slice);
    void failFromParser(Slice &slice);
    bool readRecords(ondemand::array list, SliceRecords *values);
    bool readRecord(ondemand::value record, std::size_t number, MemberValues *values);
    bool checkSyntax(ondemand::value value);
    bool parseFailed(error_code code);
    QString shownToken(std::string_view token) const;

    ondemand::parser m_parser;
    std::size_t m_capacity;
    JsonSyntaxChecker m_checker;

    // The slice being parsed.
    const char *m_text = nullptr;
    const char *m_end = nullptr;
    const std::vector<std::size_t> *m_replaced = nullptr;
    QString m_error;              // what is wrong with a record's content, after "record N"
    std::size_t m_errorRecord = 0;
    error_code m_jsonError = SUCCESS; // or why the slice is not JSON
};

QString SliceParser::shownToken(std::string_view token) const
{
    QByteArray bytes(token.data(), qsizetype(std::min<std::size_t>(token.size(), 1000)));
    if (m_replaced) {
        // Show the bytes that were not UTF-8 as such, not as the '?' put in their place.
        const std::size_t begin = std::size_t(token.data() - m_text);
        auto it = std::lower_bound(m_replaced->begin(), m_replaced->end(), begin);
        for (; it != m_replaced->end() && *it < begin + std::size_t(bytes.size()); ++it)
            bytes[qsizetype(*it - begin)] = char(0xFF);
    }
    return quotedToken(bytes);
}

bool SliceParser::parseFailed(error_code code)
{
    m_jsonError = code;
    return false;
}

bool SliceParser::checkSyntax(ondemand::value value)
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
        return reader::validScalarToken(token) || parseFailed(TAPE_ERROR);
    }
    if (code)
        return parseFailed(code);
    return m_checker.valid(span) || parseFailed(TAPE_ERROR);
}

bool SliceParser::readRecord(ondemand::value record, std::size_t number, MemberValues *values)
{
    ondemand::object object;
    if (const auto code = record.get_object().get(object)) {
        if (code != INCORRECT_TYPE)
            return parseFailed(code);
        m_errorRecord = number;
        m_error = QStringLiteral(" is not an object");
        return false;
    }
    // Of a repeated member the last one counts, whatever an earlier one holds: a value
    // that is not a number fails the record only if no later one replaces it.
    unsigned seen = 0;
    unsigned failed = 0;
    const char *failedAt[memberCount]; // where the failed value starts, set with its bit
    std::size_t failedLength[memberCount];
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
            } else if (!json_string_length(std::string_view(key - 1, std::size_t(m_end - key + 1)))) {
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
        const std::string_view token = reader::trimNumberBlanks(std::string_view(failedAt[first], failedLength[first]));
        const QString shown = token.front() == '{'   ? QStringLiteral("an object")
                              : token.front() == '[' ? QStringLiteral("a list")
                                                     : shownToken(token);
        m_errorRecord = number;
        m_error = QStringLiteral(": \"%1\" is not a number (%2)").arg(memberName(first), shown);
        return false;
    }
    if (seen != (1u << memberCount) - 1) {
        for (int member = 0; member < memberCount; ++member) {
            if (!(seen & (1u << member))) {
                m_errorRecord = number;
                m_error = QStringLiteral(" has no \"%1\"").arg(memberName(member));
                return false;
            }
        }
    }
    return true;
}

bool SliceParser::readRecords(ondemand::array list, SliceRecords *values)
{
    // A member a record lacks fails it, so the values of the one before never show through.
    MemberValues current {};
    for (auto element : list) {
        ondemand::value record;
        if (const auto code = element.get(record))
            return parseFailed(code);
        if (!readRecord(record, values->size() + 1, &current))
            return false;
        values->push(current);
    }
    return true;
}

// Parses text()[0, length) as a list of records; length is the text's, or that of the
// part before a comma made ']' for the time.
bool SliceParser::parseList(Slice &slice, std::size_t length)
{
    m_text = slice.text();
    m_end = m_text + length;
    m_replaced = slice.replaced.empty() ? nullptr : &slice.replaced;
    m_error.clear();
    m_jsonError = SUCCESS;
    slice.values.clear();
    if (m_parser.capacity() < length) {
        if (const auto code = m_parser.allocate(std::max(length, m_capacity)))
            return parseFailed(code);
    }
    ondemand::document doc;
    if (const auto code = m_parser.iterate(padded_string_view(m_text, length, slice.bytes.capacity() - slice.start)).get(doc))
        return parseFailed(code);
    ondemand::array list;
    if (const auto code = doc.get_array().get(list))
        return parseFailed(code);
    if (!readRecords(list, &slice.values))
        return false;
    // Every value is read or checked, and past the end of the document there is no
    // location; anything else is content after the list.
    const char *location = nullptr;
    if (!doc.current_location().get(location))
        return parseFailed(TAPE_ERROR);
    return true;
}

// The same, and where the parser stops at bytes that are not UTF-8, again once they are
// replaced in strings (text in a legacy 8-bit code page).
bool SliceParser::parseRepairing(Slice &slice, std::size_t length)
{
    if (parseList(slice, length))
        return true;
    if (m_jsonError != UTF8_ERROR || slice.repaired)
        return false;
    slice.repaired = true;
    replace_non_utf8_in_strings(slice.text(), slice.textLength(), &slice.replaced);
    std::sort(slice.replaced.begin(), slice.replaced.end());
    slice.replaced.erase(std::unique(slice.replaced.begin(), slice.replaced.end()), slice.replaced.end());
    return parseList(slice, length);
}

void SliceParser::failFromParser(Slice &slice)
{
    slice.status = Slice::Status::Failed;
    if (m_jsonError == MEMALLOC) {
        slice.failure.kind = Slice::Failure::Memory;
    } else if (!m_error.isEmpty()) {
        slice.failure.kind = Slice::Failure::Content;
        slice.failure.record = m_errorRecord;
        slice.failure.text = m_error;
    } else {
        slice.failure.kind = Slice::Failure::Parser;
        slice.failure.code = m_jsonError;
    }
}

void SliceParser::process(Slice &slice)
{
    char *const text = slice.text();
    const std::size_t length = slice.textLength();
    text[0] = '[';
    if (slice.cut())
        text[length - 1] = ']';
    try {
        if (length > SIMDJSON_MAXSIZE_BYTES) {
            slice.status = Slice::Status::Failed;
            slice.failure.kind = Slice::Failure::Parser;
            slice.failure.code = CAPACITY;
            return;
        }
        if (!slice.probe && parseRepairing(slice, length)) {
            // Where the slice's lines end, for the position of a fault in a later one. What
            // parsed is valid UTF-8 (after any repair).
            const std::size_t own = slice.bytes.size() - (slice.cut() ? 1 : 0);
            const char *const bytes = slice.bytes.data();
            slice.newlines = countNewlines(bytes, own);
            const char *tail = bytes;
            if (slice.newlines)
                tail = platform::findLastByte(bytes, own, '\n') + 1;
            slice.column = characters(tail, std::size_t(bytes + own - tail));
            slice.values.deriveRates();
            slice.status = Slice::Status::Parsed;
            return;
        }
        if (!slice.probe && m_jsonError == MEMALLOC)
            return failFromParser(slice);
        resolve(slice);
    } catch (const std::bad_alloc &) {
        slice.status = Slice::Status::Failed;
        slice.failure.kind = Slice::Failure::Memory;
    }
}

// After a failed parse, or for a probe: the first fault of syntax in the slice, checked
// byte by byte, and the content of the records before it. Those records, up to the
// comma after the last of them made ']' (or the list's own end), parse as a document of
// their own.
void SliceParser::resolve(Slice &slice)
{
    char *const text = slice.text();
    const std::size_t length = slice.textLength();
    const JsonPrefixScan scan = scan_json_prefix(std::string_view(text, length), slice.probe);
    const bool faulted = scan.fault != std::string::npos;
    if (slice.cut() && faulted && scan.fault >= length - 1) {
        // Only the ']' made of the cut's comma is wrong: the cut lies inside a record.
        slice.status = Slice::Status::Longer;
        return;
    }
    if (!faulted && !slice.probe)
        return failFromParser(slice); // valid JSON: the records' content fails it
    if (scan.elementsEnd > 0) {
        const char saved = text[scan.elementsEnd];
        text[scan.elementsEnd] = ']';
        const bool ok = parseRepairing(slice, scan.elementsEnd + 1);
        text[scan.elementsEnd] = saved;
        if (!ok)
            return failFromParser(slice);
    }
    slice.values.clear();
    if (!faulted) {
        slice.status = Slice::Status::Open;
        return;
    }
    slice.status = Slice::Status::Failed;
    Slice::Failure &failure = slice.failure;
    failure.kind = Slice::Failure::Syntax;
    failure.text = QString::fromStdString(scan.reason);
    failure.at = slice.start + scan.fault;
    std::size_t line = 1;
    std::size_t column = 1;
    json_line_column(slice.bytes.view(), failure.at, &line, &column);
    failure.newlines = line - 1;
    failure.column = column - 1;
}

// What a document that is not a list is told: the first fault of its syntax within the
// window it was checked in, else that it is not a list.
constexpr std::size_t notAListWindow = std::size_t(4) << 20;

// Reads a document slice by slice: cuts the bytes between records as they come in,
// hands the slices to the threads and joins their records in file order.
class LogPipeline
{
public:
    LogPipeline(ByteSource &source, std::uint64_t total, std::size_t sliceSize, unsigned threads,
                ReadProgress *progress)
        : m_source(source), m_total(total), m_sliceSize(sliceSize), m_threads(threads), m_progress(progress),
          m_maxInFlight(threads > 1 ? threads + 2 : 1), m_parser(sliceCapacity())
    {
    }
    ~LogPipeline()
    {
        stopWorkers();
        stopPopulating();
    }

    LogReadResult run()
    {
        try {
            return runPipeline();
        } catch (const std::bad_alloc &) {
            return outOfMemoryResult();
        }
    }

private:
    LogReadResult runPipeline();
    // What a parser is made for at first: room for a slice a little over its size, so
    // that not every slice makes it grow, but never more than the document.
    std::size_t sliceCapacity() const
    {
        return std::size_t(std::min<std::uint64_t>(2 * std::uint64_t(m_sliceSize), m_total) + 4096);
    }
    bool cancelled() const { return m_progress && m_progress->cancel.load(std::memory_order_relaxed); }
    bool readMore();
    std::size_t findCut();
    std::unique_ptr<Slice> takeSlice();
    std::unique_ptr<Slice> takeRest();
    void takeInto(Slice &slice, std::size_t length);
    void dispatch(std::unique_ptr<Slice> slice);
    void waitFor(Slice &slice);
    void join(Slice &slice);
    void runOn();
    LogReadResult probe();
    LogReadResult failure(const Slice &slice) const;
    LogReadResult notAList();
    LogReadResult syntaxError(std::string_view text, std::size_t at, const std::string &reason) const;
    LogReadResult outOfMemoryResult() const;
    void startWorkers();
    void stopWorkers();
    void startPopulating(std::size_t expected);
    void stopPopulating();
    void work();
    void recycle(std::unique_ptr<Slice> slice);

    ByteSource &m_source;
    const std::uint64_t m_total; // the source's bytes, a byte-order mark included
    const std::size_t m_sliceSize;
    const unsigned m_threads;
    ReadProgress *const m_progress;
    const std::size_t m_maxInFlight;
    SliceParser m_parser; // for the calling thread

    std::size_t m_skipped = 0; // a byte-order mark before the document
    std::uint64_t m_read = 0;  // bytes read from the source
    bool m_end = false;        // the source has no more

    // Bytes read and not yet handed out in a slice, as the next slice's.
    Slice m_pending;
    std::size_t m_searched = 0;   // cuts before this byte of m_pending have been looked for
    std::size_t m_minCut = 0;     // no cut before this byte of m_pending
    std::size_t m_probeAt = 0;    // m_pending's size at which to look for a fault without a cut
    bool m_allHandedOut = false;

    std::deque<std::unique_ptr<Slice>> m_inFlight;
    std::vector<std::unique_ptr<Slice>> m_free;

    SeriesBuilder m_builder;
    std::size_t m_lines = 0;  // line feeds before the next slice to join
    std::size_t m_column = 0; // characters after the last of them
    std::size_t m_expected = 0; // records the log is expected to hold, from its first slices
    std::uint64_t m_joined = 0; // bytes of the slices joined
    bool m_reserved = false;

    std::mutex m_mutex;
    std::condition_variable m_workReady;
    std::condition_variable m_sliceDone;
    std::deque<Slice *> m_queue;
    bool m_stop = false;
    std::vector<std::thread> m_workers;

    std::thread m_populator;
    std::atomic<bool> m_stopPopulating {false};
};

// Faulting in the series' memory as the records are appended costs the joining thread,
// which all the others wait for, as much as copying them: another thread faults in
// what the expected records take, a little ahead of them, channel by channel.
void LogPipeline::startPopulating(std::size_t expected)
{
    // A little short of the expected number, so that no memory the series never use is held.
    auto regions = m_builder.expectedRegions(expected - expected / 32);
    m_populator = std::thread([this, regions = std::move(regions)] {
        constexpr std::size_t step = std::size_t(2) << 20;
        for (std::size_t offset = 0; !m_stopPopulating.load(std::memory_order_relaxed); offset += step) {
            bool any = false;
            for (const auto &[data, bytes] : regions) {
                if (offset >= bytes)
                    continue;
                any = true;
                if (!platform::populateForWriting(data + offset, std::min(step, bytes - offset)))
                    return;
            }
            if (!any)
                return;
        }
    });
}

void LogPipeline::stopPopulating()
{
    m_stopPopulating.store(true, std::memory_order_relaxed);
    if (m_populator.joinable())
        m_populator.join();
}

bool LogPipeline::readMore()
{
    const std::size_t at = m_pending.bytes.size();
    const std::size_t want = std::size_t(std::min<std::uint64_t>(m_sliceSize, m_total - std::min(m_total, m_read)));
    if (want == 0) {
        m_end = true;
        return m_source.error().isEmpty();
    }
    m_pending.bytes.resize(at + want);
    const std::size_t got = m_source.read(m_pending.bytes.data() + at, want);
    m_pending.bytes.resize(at + got);
    m_read += got;
    if (got == 0)
        m_end = true;
    return m_source.error().isEmpty();
}

// The last comma in m_pending followed by blanks and a record's opening brace, with
// something besides blanks between the list's opening byte and it; npos if none.
std::size_t LogPipeline::findCut()
{
    const char *const data = m_pending.bytes.data();
    const std::size_t size = m_pending.bytes.size();
    const std::size_t start = m_pending.start;
    const std::size_t lowest = std::max({m_searched, m_minCut, start + 1});
    m_searched = size;
    std::size_t brace = size;
    while (brace > lowest) {
        const char *found = platform::findLastByte(data + lowest, brace - lowest, '{');
        if (!found)
            break;
        brace = std::size_t(found - data);
        std::size_t comma = brace;
        while (comma > start && reader::isJsonWhitespace(data[comma - 1]))
            --comma;
        if (comma == start)
            break;
        --comma;
        if (data[comma] == ',' && comma > start + 1 && comma >= m_minCut) {
            // The blanks and anything else between the opening byte and the comma.
            for (std::size_t i = start + 1; i < comma; ++i) {
                if (!reader::isJsonWhitespace(data[i]))
                    return comma;
            }
        }
    }
    return std::string::npos;
}

void LogPipeline::takeInto(Slice &slice, std::size_t length)
{
    slice.bytes.swap(m_pending.bytes);
    m_pending.bytes.assign(slice.bytes.data() + length - 1, slice.bytes.size() - length + 1);
    slice.bytes.resize(length);
    slice.base = m_pending.base;
    slice.start = m_pending.start;
    slice.last = false;
    slice.probe = false;
    slice.repaired = false;
    slice.replaced.clear();
    // Offsets of bytes replaced before a slice that had to run on was put back.
    const std::size_t textLength = length - slice.start;
    for (const std::size_t offset : m_pending.replaced) {
        if (offset < textLength - 1)
            slice.replaced.push_back(offset);
    }
    std::vector<std::size_t> rest;
    for (const std::size_t offset : m_pending.replaced) {
        if (offset >= textLength - 1)
            rest.push_back(offset - (textLength - 1));
    }
    m_pending.replaced = std::move(rest);
    m_pending.base += length - 1;
    m_pending.start = 0;
    m_searched = m_pending.bytes.size();
    m_minCut = 0;
    m_probeAt = std::max<std::size_t>(m_pending.bytes.size(), 4 * m_sliceSize);
}

std::unique_ptr<Slice> LogPipeline::takeSlice()
{
    const std::size_t cut = findCut();
    if (cut == std::string::npos)
        return nullptr;
    std::unique_ptr<Slice> slice;
    if (!m_free.empty()) {
        slice = std::move(m_free.back());
        m_free.pop_back();
    } else {
        slice = std::make_unique<Slice>();
    }
    takeInto(*slice, cut + 1);
    return slice;
}

std::unique_ptr<Slice> LogPipeline::takeRest()
{
    auto slice = std::make_unique<Slice>();
    slice->bytes.swap(m_pending.bytes);
    slice->base = m_pending.base;
    slice->start = m_pending.start;
    slice->last = true;
    slice->replaced = std::move(m_pending.replaced);
    m_pending.replaced.clear();
    m_allHandedOut = true;
    return slice;
}

void LogPipeline::recycle(std::unique_ptr<Slice> slice)
{
    slice->status = Slice::Status::Queued;
    slice->done = false;
    slice->failure = {};
    if (m_free.size() < m_maxInFlight + 1)
        m_free.push_back(std::move(slice));
}

void LogPipeline::startWorkers()
{
    for (unsigned i = 0; i < m_threads; ++i)
        m_workers.emplace_back([this] { work(); });
}

void LogPipeline::stopWorkers()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_workReady.notify_all();
    for (std::thread &worker : m_workers)
        worker.join();
    m_workers.clear();
}

void LogPipeline::work()
{
    SliceParser parser(sliceCapacity());
    std::unique_lock lock(m_mutex);
    while (true) {
        m_workReady.wait(lock, [&] { return m_stop || !m_queue.empty(); });
        if (m_stop)
            return;
        Slice *slice = m_queue.front();
        m_queue.pop_front();
        lock.unlock();
        if (cancelled())
            slice->status = Slice::Status::Cancelled;
        else
            parser.process(*slice);
        lock.lock();
        slice->done = true;
        m_sliceDone.notify_all();
    }
}

void LogPipeline::dispatch(std::unique_ptr<Slice> slice)
{
    Slice *const raw = slice.get();
    m_inFlight.push_back(std::move(slice));
    // A document of one slice, or no threads to spare: parsed right here.
    if (m_threads <= 1 || (raw->last && m_workers.empty())) {
        m_parser.process(*raw);
        raw->done = true;
        return;
    }
    if (m_workers.empty())
        startWorkers();
    {
        const std::lock_guard lock(m_mutex);
        m_queue.push_back(raw);
    }
    m_workReady.notify_one();
}

void LogPipeline::waitFor(Slice &slice)
{
    std::unique_lock lock(m_mutex);
    m_sliceDone.wait(lock, [&] { return slice.done; });
}

// Appends a parsed slice's records to the series, in file order.
void LogPipeline::join(Slice &slice)
{
    m_joined += slice.bytes.size() - (slice.cut() ? 1 : 0);
    const std::uint64_t documentBytes = m_total - m_skipped;
    if (!m_reserved && (slice.last || m_joined >= std::min<std::uint64_t>(documentBytes, 4 * m_sliceSize))) {
        // The first few megabytes tell how many records the whole log holds; the series
        // get room for the most it can hold (untouched memory costs nothing), unless the
        // memory to be had clearly cannot take the expected number.
        m_reserved = true;
        const std::size_t records = m_builder.count() + slice.values.size();
        const std::size_t expected =
            slice.last ? records : std::size_t(double(records) * double(documentBytes) / double(m_joined));
        m_expected = expected;
        const std::size_t most = std::max(expected, std::size_t(documentBytes / minRecordBytes) + 1);
        const std::uint64_t available = platform::availableMemory();
        if (available && double(expected + 1) * double(seriesChannels.size()) * sizeof(double) > double(available))
            throw std::bad_alloc();
        try {
            m_builder.reserve(most, expected);
        } catch (const std::bad_alloc &) {
            m_builder.reserve(expected + expected / 16 + 16, expected);
        }
        if (!slice.last && m_threads > 1)
            startPopulating(expected);
    }
    m_builder.append(slice.values);
    m_lines += slice.newlines;
    m_column = slice.newlines ? slice.column : m_column + slice.column;
    if (m_progress)
        m_progress->done.store(m_skipped + slice.base + slice.bytes.size(), std::memory_order_relaxed);
}

LogReadResult LogPipeline::syntaxError(std::string_view text, std::size_t at, const std::string &reason) const
{
    std::size_t line = 1;
    std::size_t column = 1;
    json_line_column(text, at, &line, &column);
    return {nullptr, notJsonAt(QString::fromStdString(reason), at + m_skipped, line, column)};
}

LogReadResult LogPipeline::outOfMemoryResult() const
{
    const std::size_t inFlight = std::max(m_pending.bytes.size(), m_sliceSize) * m_maxInFlight;
    return {nullptr, outOfMemory(std::size_t(m_total), m_expected, inFlight)};
}

LogReadResult LogPipeline::failure(const Slice &slice) const
{
    const Slice::Failure &failure = slice.failure;
    switch (failure.kind) {
    case Slice::Failure::Content:
        return {nullptr, QStringLiteral("record %1").arg(m_builder.count() + failure.record) + failure.text};
    case Slice::Failure::Syntax: {
        const std::size_t line = m_lines + failure.newlines + 1;
        const std::size_t column = (failure.newlines ? 0 : m_column) + failure.column + 1;
        return {nullptr, notJsonAt(failure.text, m_skipped + slice.base + failure.at, line, column)};
    }
    case Slice::Failure::Memory:
        return outOfMemoryResult();
    case Slice::Failure::Parser:
        break;
    }
    return {nullptr, notJson(failure.code)};
}

// A document whose top is not a list: the first fault of its syntax in the window, or
// that it is not a list.
LogReadResult LogPipeline::notAList()
{
    while (!m_end && m_pending.bytes.size() < notAListWindow) {
        if (!readMore())
            return {nullptr, m_source.error()};
    }
    const std::string_view text = m_pending.bytes.view().substr(0, notAListWindow);
    const bool whole = m_end && text.size() == m_pending.bytes.size();
    const JsonPrefixScan scan = scan_json_prefix(text, !whole);
    if (scan.fault != std::string::npos)
        return syntaxError(text, scan.fault, scan.reason);
    return {nullptr, QStringLiteral("not a list of records")};
}

// Once every slice before it is joined, the bytes without a cut so far are checked for a
// fault: a document that is one huge record, or a list of something else, fails as
// early as its first fault, not at its end.
LogReadResult LogPipeline::probe()
{
    m_probeAt = 2 * m_pending.bytes.size();
    Slice probe;
    probe.bytes.assign(m_pending.bytes.data(), m_pending.bytes.size());
    probe.base = m_pending.base;
    probe.start = m_pending.start;
    probe.probe = true;
    probe.replaced = m_pending.replaced;
    m_parser.process(probe);
    if (probe.status == Slice::Status::Failed)
        return failure(probe);
    return {};
}

// The slice at the front had to run on past its cut: it is put back together with all
// that follows, and cut again at least twice as far on.
void LogPipeline::runOn()
{
    for (const auto &slice : m_inFlight)
        waitFor(*slice);
    Slice &front = *m_inFlight.front();
    Slice merged;
    merged.base = front.base;
    merged.start = front.start;
    merged.replaced = front.replaced;
    front.text()[0] = front.first() ? '[' : ',';
    merged.bytes.assign(front.bytes.data(), front.bytes.size() - 1);
    for (std::size_t i = 1; i < m_inFlight.size(); ++i) {
        Slice &slice = *m_inFlight[i];
        slice.text()[0] = ',';
        const std::size_t offset = merged.bytes.size() - merged.start;
        for (const std::size_t replaced : slice.replaced)
            merged.replaced.push_back(offset + replaced);
        merged.bytes.append(slice.bytes.data(), slice.bytes.size() - (slice.last ? 0 : 1));
    }
    const std::size_t offset = merged.bytes.size() - merged.start;
    for (const std::size_t replaced : m_pending.replaced)
        merged.replaced.push_back(offset + replaced);
    merged.bytes.append(m_pending.bytes.data(), m_pending.bytes.size());
    const std::size_t frontSize = front.bytes.size();
    while (!m_inFlight.empty()) {
        recycle(std::move(m_inFlight.front()));
        m_inFlight.pop_front();
    }
    m_pending.bytes.swap(merged.bytes);
    m_pending.base = merged.base;
    m_pending.start = merged.start;
    m_pending.replaced = std::move(merged.replaced);
    m_minCut = 2 * frontSize;
    m_searched = std::min(m_minCut, m_pending.bytes.size());
    m_probeAt = std::max<std::size_t>(2 * m_pending.bytes.size(), 4 * m_sliceSize);
    m_allHandedOut = false;
}

LogReadResult LogPipeline::runPipeline()
{
    // The head: the encoding, a byte-order mark, blanks before the document.
    while (!m_end && m_pending.bytes.size() < 4) {
        if (!readMore())
            return {nullptr, m_source.error()};
    }
    if (m_pending.bytes.size() == 0)
        return {nullptr, QStringLiteral("the file is empty")};
    if (const char *encoding = wide_encoding(m_pending.bytes.view())) {
        return {nullptr, QStringLiteral("the file is %1 text; a log must be UTF-8 (or plain ASCII)")
                             .arg(QLatin1String(encoding))};
    }
    if (m_pending.bytes.view().substr(0, 3) == "\xEF\xBB\xBF") {
        m_skipped = 3;
        const std::size_t rest = m_pending.bytes.size() - 3;
        std::memmove(m_pending.bytes.data(), m_pending.bytes.data() + 3, rest);
        m_pending.bytes.resize(rest);
    }
    std::size_t open = 0;
    while (true) {
        const char *const data = m_pending.bytes.data();
        while (open < m_pending.bytes.size() && reader::isJsonWhitespace(data[open]))
            ++open;
        if (open < m_pending.bytes.size())
            break;
        if (m_end) {
            return {nullptr, m_pending.bytes.size() ? QStringLiteral("the file holds no JSON document, only white space")
                                                    : QStringLiteral("the file holds no JSON document")};
        }
        if (!readMore())
            return {nullptr, m_source.error()};
    }
    if (m_pending.bytes.data()[open] != '[')
        return notAList();
    m_pending.start = open;
    m_probeAt = 4 * m_sliceSize;

    while (true) {
        if (cancelled())
            return {nullptr, QString(), true};
        // Cut and hand out as many slices as may be in flight.
        while (!m_allHandedOut && m_inFlight.size() < m_maxInFlight) {
            if (auto slice = takeSlice()) {
                dispatch(std::move(slice));
                continue;
            }
            if (m_end) {
                dispatch(takeRest());
                break;
            }
            if (m_pending.bytes.size() >= m_probeAt) {
                if (!m_inFlight.empty())
                    break; // probed once every slice before is joined
                LogReadResult result = probe();
                if (!result.error.isEmpty())
                    return result;
            }
            if (!readMore())
                return {nullptr, m_source.error()};
            if (cancelled())
                return {nullptr, QString(), true};
        }
        if (m_inFlight.empty())
            break;
        Slice &front = *m_inFlight.front();
        waitFor(front);
        switch (front.status) {
        case Slice::Status::Parsed:
            join(front);
            recycle(std::move(m_inFlight.front()));
            m_inFlight.pop_front();
            break;
        case Slice::Status::Failed:
            return failure(front);
        case Slice::Status::Cancelled:
            return {nullptr, QString(), true};
        case Slice::Status::Longer:
            runOn();
            break;
        case Slice::Status::Queued:
        case Slice::Status::Open:
            // A slice in flight is never left queued, nor open: only a probe is.
            return {nullptr, notJson(UNEXPECTED_ERROR)};
        }
    }
    stopPopulating();
    if (m_builder.count() == 0)
        return {nullptr, QStringLiteral("no records")};
    if (m_progress)
        m_progress->done.store(m_total, std::memory_order_relaxed);
    return {m_builder.finish(), QString()};
}

constexpr std::size_t defaultSliceSize = std::size_t(1) << 19;

unsigned threadCount(unsigned threads)
{
    return threads ? threads : std::max(1u, std::thread::hardware_concurrency());
}

LogReadResult readFrom(ByteSource &source, std::uint64_t total, std::size_t sliceSize, unsigned threads,
                       ReadProgress *progress)
{
    sliceSize = std::max<std::size_t>(sliceSize, 1);
    try {
        LogPipeline pipeline(source, total, sliceSize, threadCount(threads), progress);
        return pipeline.run();
    } catch (const std::bad_alloc &) {
        return {nullptr, outOfMemory(std::size_t(total), 0, std::min<std::uint64_t>(total, sliceSize) * 3)};
    }
}

// What a file that is not a regular one is, for the message.
QString fileKind(platform::FileKind kind)
{
    switch (kind) {
    case platform::FileKind::Folder:
        return QStringLiteral("a folder");
    case platform::FileKind::NamedPipe:
        return QStringLiteral("a named pipe");
    case platform::FileKind::Device:
        return QStringLiteral("a device");
    case platform::FileKind::Socket:
        return QStringLiteral("a socket");
    case platform::FileKind::Regular:
    case platform::FileKind::Other:
        break;
    }
    return QStringLiteral("something");
}

} // namespace

LogReadResult read_log_json(std::string_view json)
{
    return read_log_json(json, defaultSliceSize);
}

LogReadResult read_log_json(std::string_view json, std::size_t sliceSize, unsigned threads)
{
    MemorySource source(json);
    return readFrom(source, json.size(), sliceSize, threads, nullptr);
}

LogReadResult read_log_file(const QString &path, ReadProgress *progress)
{
    platform::InputFile file;
    if (!file.open(path))
        return {nullptr, QStringLiteral("cannot open: %1").arg(file.error())};
    // Only a regular file is read.
    if (file.kind() != platform::FileKind::Regular)
        return {nullptr, QStringLiteral("cannot open: %1, not a regular file").arg(fileKind(file.kind()))};

    const std::uint64_t size = file.size();
    if (progress)
        progress->total.store(size, std::memory_order_relaxed);
    if (size == 0)
        return {nullptr, QStringLiteral("the file is empty")};
    FileSource source(file, size);
    return readFrom(source, size, defaultSliceSize, 0, progress);
}

} // namespace cvtlog
