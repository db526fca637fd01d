#include "log/read/slice_parser.h"

#include "log/read/messages.h"
#include "log/read/platform.h"
#include "log/read/value_lexing.h"
#include "log/read/value_reading.h"
#include "log/text_encoding.h"

#include <algorithm>
#include <new>

namespace cvtlog::reader {

using namespace simdjson;

namespace {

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

// TIME as written where it has more significant digits than a double keeps (a decimal of
// at most 15 comes back from its double whole): the clock holds such a TIME exactly.
// Empty for every other.
std::string_view writtenTime(std::string_view token)
{
    if (token.size() <= 15)
        return {};
    token = trimNumberBlanks(token);
    if (token.front() == '"')
        token = trimNumberBlanks(token.substr(1, token.find('"', 1) - 1));
    if (token.size() <= 15 || significantDigits(token) <= 15)
        return {};
    return token;
}

// Reads the records of a slice that the parser has begun, up to the first that fails.
// A class of this file alone: functions the library exports are not inlined into one
// another in position-independent code, and the record loop must compile as one piece.
class RecordReader
{
public:
    RecordReader(JsonSyntaxChecker &checker, const char *text, std::size_t length,
                 const std::vector<std::size_t> *replaced)
        : m_checker(checker), m_text(text), m_end(text + length), m_replaced(replaced)
    {
    }

    // Appends the records of list to values. False at the first record that fails: then
    // error() says what is wrong with its content, after "record N", or, where it is
    // empty, jsonError() why the slice is not JSON.
    bool read(ondemand::array list, SliceRecords *values);

    const QString &error() const { return m_error; }
    std::size_t errorRecord() const { return m_errorRecord; }
    error_code jsonError() const { return m_jsonError; }

private:
    bool readRecord(ondemand::value record, std::size_t number, MemberValues *values);
    bool checkSyntax(ondemand::value value);
    bool parseFailed(error_code code);
    QString shownToken(std::string_view token) const;

    JsonSyntaxChecker &m_checker;
    const char *const m_text;
    const char *const m_end;
    const std::vector<std::size_t> *const m_replaced; // offsets of bytes that were not UTF-8, or nullptr
    QString m_error;
    std::size_t m_errorRecord = 0;
    error_code m_jsonError = SUCCESS;
    std::string_view m_writtenTime; // of the record read last
};

QString RecordReader::shownToken(std::string_view token) const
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

bool RecordReader::parseFailed(error_code code)
{
    m_jsonError = code;
    return false;
}

bool RecordReader::checkSyntax(ondemand::value value)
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
    // A member's value stands at level 3: under the list and its record.
    return m_checker.valid(span, maxNestingLevels - 2) || parseFailed(TAPE_ERROR);
}

bool RecordReader::readRecord(ondemand::value record, std::size_t number, MemberValues *values)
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
            if (member == timeMember)
                m_writtenTime = writtenTime(value.raw_json_token());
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
        const std::string_view token = trimNumberBlanks(std::string_view(failedAt[first], failedLength[first]));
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

bool RecordReader::read(ondemand::array list, SliceRecords *values)
{
    // A member a record lacks fails it, so the values of the one before never show through.
    MemberValues current {};
    for (auto element : list) {
        ondemand::value record;
        if (const auto code = element.get(record))
            return parseFailed(code);
        m_writtenTime = {};
        if (!readRecord(record, values->size() + 1, &current))
            return false;
        values->push(current);
        if (!m_writtenTime.empty())
            values->writtenTimes.emplace_back(values->size() - 1, std::string(m_writtenTime));
    }
    return true;
}

} // namespace

// Parses text()[0, length) as a list of records; length is the text's, or that of the
// part before a comma made ']' for the time.
bool SliceParser::parseList(Slice &slice, std::size_t length)
{
    m_error.clear();
    m_jsonError = SUCCESS;
    slice.values.clear();
    slice.work += length;
    if (m_parser.capacity() < length) {
        if (const auto code = m_parser.allocate(std::max(length, m_capacity)))
            return parseFailed(code);
    }
    ondemand::document doc;
    if (const auto code = m_parser.iterate(padded_string_view(slice.text(), length, slice.bytes.capacity() - slice.start)).get(doc))
        return parseFailed(code);
    ondemand::array list;
    if (const auto code = doc.get_array().get(list))
        return parseFailed(code);
    RecordReader records(m_checker, slice.text(), length, slice.replaced.empty() ? nullptr : &slice.replaced);
    if (!records.read(list, &slice.values)) {
        m_error = records.error();
        m_errorRecord = records.errorRecord();
        return parseFailed(records.jsonError());
    }
    // Every value is read or checked, and past the end of the document there is no
    // location; anything else is content after the list.
    const char *location = nullptr;
    if (!doc.current_location().get(location))
        return parseFailed(TAPE_ERROR);
    return true;
}

bool SliceParser::parseFailed(error_code code)
{
    m_jsonError = code;
    return false;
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
    slice.work += slice.textLength();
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
    slice.work = 0;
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
        if (parseRepairing(slice, length)) {
            // Where the slice's lines end, for the position of a fault in a later one. What
            // parsed is valid UTF-8 (after any repair).
            const std::size_t own = slice.bytes.size() - (slice.cut() ? 1 : 0);
            const char *const bytes = slice.bytes.data();
            slice.work += own;
            slice.newlines = countNewlines(bytes, own);
            const char *tail = bytes;
            if (slice.newlines)
                tail = platform::findLastByte(bytes, own, '\n') + 1;
            slice.column = characters(tail, std::size_t(bytes + own - tail));
            slice.values.deriveRates();
            slice.status = Slice::Status::Parsed;
            return;
        }
        if (m_jsonError == MEMALLOC)
            return failFromParser(slice);
        resolve(slice);
    } catch (const std::bad_alloc &) {
        slice.status = Slice::Status::Failed;
        slice.failure.kind = Slice::Failure::Memory;
    }
}

// After a failed parse: the first fault of syntax in the slice, checked
// byte by byte, and the content of the records before it. Those records, up to the
// comma after the last of them made ']' (or the list's own end), parse as a document of
// their own.
void SliceParser::resolve(Slice &slice)
{
    char *const text = slice.text();
    const std::size_t length = slice.textLength();
    const JsonPrefixScan scan = scan_json_prefix(std::string_view(text, length), false);
    slice.work += length;
    const bool faulted = scan.fault != std::string::npos;
    const bool notObject = scan.notObject != std::string::npos;
    if (slice.cut() && faulted && scan.fault >= length - 1) {
        // Only the ']' made of the cut's comma is wrong: the cut lies inside a record.
        slice.status = Slice::Status::Longer;
        return;
    }
    if (!faulted && !notObject)
        return failFromParser(slice); // valid JSON: the records' content fails it
    if (scan.elementsEnd > 0) {
        const char saved = text[scan.elementsEnd];
        text[scan.elementsEnd] = ']';
        const bool ok = parseRepairing(slice, scan.elementsEnd + 1);
        text[scan.elementsEnd] = saved;
        if (!ok)
            return failFromParser(slice);
    }
    const std::size_t before = scan.elementsEnd > 0 ? slice.values.size() : 0;
    slice.values.clear();
    if (notObject) {
        // A record that does not start as an object fails at its first byte, whatever
        // follows inside it.
        slice.status = Slice::Status::Failed;
        slice.failure.kind = Slice::Failure::Content;
        slice.failure.record = before + 1;
        slice.failure.text = QStringLiteral(" is not an object");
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

} // namespace cvtlog::reader
