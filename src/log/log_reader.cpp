#include "log/log_reader.h"

#include "log/json_syntax.h"

#include <QFile>

#include <simdjson.h>

#ifdef __linux__
#include <sys/mman.h>
#endif

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cmath>
#include <limits>
#include <new>

namespace cvtlog {
namespace {

using namespace simdjson;

enum Member { TIME, VSS, RPM, RR, TPS, ALPHA, VBAT, MemberCount };
constexpr std::array<std::string_view, MemberCount> memberNames = {
    "TIME", "VSS", "RPM", "RR", "TPS", "ALPHA", "VBAT"};

// Called for every member of every record: a switch on the length first keeps the
// members nobody reads cheap.
int memberIndex(std::string_view key)
{
    switch (key.size()) {
    case 2:
        return key == "RR" ? RR : -1;
    case 3:
        return key == "VSS" ? VSS : key == "RPM" ? RPM : key == "TPS" ? TPS : -1;
    case 4:
        return key == "TIME" ? TIME : key == "VBAT" ? VBAT : -1;
    case 5:
        return key == "ALPHA" ? ALPHA : -1;
    default:
        return -1;
    }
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
QString quotedToken(std::string_view token)
{
    constexpr qsizetype shown = 40;
    const QString raw = QString::fromUtf8(token.data(), qsizetype(std::min<std::size_t>(token.size(), 4 * shown)));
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

// Derives the series record by record, in file order.
class SeriesBuilder
{
public:
    SeriesBuilder() : m_series(std::make_shared<LogSeries>()) {}

    void reserve(std::size_t records)
    {
        for (std::vector<double> *s : all()) {
            s->reserve(records + 1);
            adviseHugePages(s->data(), s->capacity() * sizeof(double));
        }
    }

    void add(const std::array<double, MemberCount> &current)
    {
        LogSeries &s = *m_series;
        if (m_count == 0) {
            // The first record is also element 0; the rates start with two zeros.
            appendChannels(current);
            s.data_revs2.push_back(0.0);
            s.data_ms2.push_back(0.0);
            s.data_irr.push_back(0.0);

            s.data_irr.push_back(0.0);
            s.data_revs2.push_back(0.0);
            s.data_ms2.push_back(0.0);
        } else {
            // The arithmetic order is fixed so that rates match other tools bit for bit.
            const double seconds = (current[TIME] - m_previous[TIME]) / 10;
            if (seconds == 0.0) {
                s.data_irr.push_back(0.0);
                s.data_revs2.push_back(0.0);
                s.data_ms2.push_back(0.0);
            } else {
                s.data_irr.push_back((current[RR] - m_previous[RR]) / seconds);
                s.data_revs2.push_back(((current[RPM] - m_previous[RPM]) / 60) / seconds);
                s.data_ms2.push_back(((current[VSS] - m_previous[VSS]) / 3.6) / seconds);
            }
        }
        m_previous = current;
        appendChannels(current);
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
    void appendChannels(const std::array<double, MemberCount> &current)
    {
        LogSeries &s = *m_series;
        s.data_VSS.push_back(current[VSS]);
        s.data_RPM.push_back(current[RPM]);
        s.data_RR.push_back(current[RR]);
        s.data_TPS.push_back(current[TPS]);
        s.data_ALPHA.push_back(current[ALPHA]);
        s.data_VBAT.push_back(current[VBAT]);
        s.WHITEforLabel.push_back(0.0);
    }

    std::array<std::vector<double> *, 11> all()
    {
        LogSeries &s = *m_series;
        return {&s.x, &s.data_VSS, &s.data_RPM, &s.data_RR, &s.data_TPS, &s.data_ALPHA, &s.data_VBAT,
                &s.data_ms2, &s.data_revs2, &s.data_irr, &s.WHITEforLabel};
    }

    std::shared_ptr<LogSeries> m_series;
    std::array<double, MemberCount> m_previous {};
    std::size_t m_count = 0;
};

class Reader
{
public:
    // skipped: bytes before json in the file (a byte-order mark), for the offsets shown.
    Reader(padded_string_view json, std::size_t skipped) : m_json(json), m_skipped(skipped) {}

    // The whole document at once: exact error messages for any input.
    LogReadResult run();
    // A large document slice by slice; nullptr whenever anything is not as expected, for
    // run() to read again and say what is wrong.
    std::shared_ptr<const LogSeries> runInSlices(std::size_t sliceSize);

private:
    QString jsonError(error_code code, ondemand::document *doc) const;
    bool readRecord(ondemand::value record, std::size_t number, std::array<double, MemberCount> *values);
    static bool readValue(ondemand::value value, double *out);

    padded_string_view m_json;
    std::size_t m_skipped = 0;
    QString m_error;           // what is wrong with a record's content
    error_code m_jsonError = SUCCESS; // or why the document is not JSON
};

QString Reader::jsonError(error_code code, ondemand::document *doc) const
{
    // The parser's own reports say little about where; a careful second look at the
    // bytes finds the first fault, its offset, line and column.
    const JsonSyntaxError fault = find_json_syntax_error(std::string_view(m_json.data(), m_json.length()));
    if (fault.found) {
        return QStringLiteral("not JSON: %1 at byte %2 (line %3, column %4)")
            .arg(QString::fromStdString(fault.reason))
            .arg(fault.offset + m_skipped)
            .arg(fault.line)
            .arg(fault.column);
    }
    const char *location = nullptr;
    if (doc && !doc->current_location().get(location) && location >= m_json.data()) {
        return QStringLiteral("not JSON: %1 at byte %2")
            .arg(QString::fromUtf8(error_message(code)))
            .arg(std::min<std::size_t>(location - m_json.data(), m_json.length()) + m_skipped);
    }
    return QStringLiteral("not JSON: %1").arg(QString::fromUtf8(error_message(code)));
}

// The double nearest to a JSON number token (trailing blanks allowed). The parser's own
// conversion is exact while the significand has at most 19 digits, so that it fits in 64
// bits; longer forms go to std::from_chars. An integer has no sign of zero: -0 reads as 0.
bool readNumberToken(ondemand::value value, double *out)
{
    const std::string_view token = trimmed(value.raw_json_token());
    const bool exactFast = token.size() <= maxExactDigits || significantDigits(token) <= maxExactDigits;
    if (!(exactFast && value.get_double().get(*out) == SUCCESS) && !parseBareToken(token, out))
        return false;
    if (*out == 0.0 && std::signbit(*out) && token.find_first_of(".eE") == std::string_view::npos)
        *out = 0.0;
    return true;
}

QString notANumberMessage(std::size_t number, int member, std::string_view token)
{
    QString shown;
    if (token.front() == '{')
        shown = QStringLiteral("an object");
    else if (token.front() == '[')
        shown = QStringLiteral("a list");
    else
        shown = quotedToken(token);
    return QStringLiteral("record %1: \"%2\" is not a number (%3)")
        .arg(number)
        .arg(QLatin1String(memberNames[member].data(), qsizetype(memberNames[member].size())))
        .arg(shown);
}

bool Reader::readValue(ondemand::value value, double *out)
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

bool Reader::readRecord(ondemand::value record, std::size_t number, std::array<double, MemberCount> *values)
{
    ondemand::object object;
    if (const auto code = record.get_object().get(object)) {
        if (code == INCORRECT_TYPE)
            m_error = QStringLiteral("record %1 is not an object").arg(number);
        else
            m_jsonError = code;
        return false;
    }
    // Of a repeated member the last one counts, whatever an earlier one holds: a value
    // that is not a number fails the record only if no later one replaces it.
    unsigned seen = 0;
    unsigned failed = 0;
    std::array<std::string_view, MemberCount> failedTokens;
    for (auto result : object) {
        ondemand::field field;
        if ((m_jsonError = std::move(result).get(field)))
            return false;
        // Plain keys are compared in place; only a key with an escape is unescaped.
        const char *raw = field.key().raw();
        std::size_t length = 0;
        while (raw[length] != '"' && raw[length] != '\\')
            ++length;
        std::string_view key(raw, length);
        if (raw[length] == '\\' && (m_jsonError = field.unescaped_key().get(key)))
            return false;
        const int member = memberIndex(key);
        if (member < 0)
            continue;
        seen |= 1u << member;
        ondemand::value value = field.value();
        if (readValue(value, &(*values)[member])) {
            failed &= ~(1u << member);
        } else {
            failed |= 1u << member;
            failedTokens[member] = value.raw_json_token();
        }
    }
    if (failed) {
        // The first value in the record that is not a number.
        int first = -1;
        for (int member = 0; member < MemberCount; ++member) {
            if ((failed & (1u << member)) && (first < 0 || failedTokens[member].data() < failedTokens[first].data()))
                first = member;
        }
        m_error = notANumberMessage(number, first, trimmed(failedTokens[first]));
        return false;
    }
    if (seen != (1u << MemberCount) - 1) {
        for (int member = 0; member < MemberCount; ++member) {
            if (!(seen & (1u << member))) {
                m_error = QStringLiteral("record %1 has no \"%2\"")
                              .arg(number)
                              .arg(QLatin1String(memberNames[member].data(), qsizetype(memberNames[member].size())));
                return false;
            }
        }
    }
    return true;
}

LogReadResult Reader::run()
{
    ondemand::parser parser;
    ondemand::document doc;
    if (const auto code = parser.iterate(m_json).get(doc)) {
        if (code == EMPTY)
            return {nullptr, QStringLiteral("the file is empty")};
        return {nullptr, jsonError(code, nullptr)};
    }

    ondemand::json_type type;
    if (const auto code = doc.type().get(type))
        return {nullptr, jsonError(code, &doc)};
    if (type != ondemand::json_type::array)
        return {nullptr, QStringLiteral("not a list of records")};
    ondemand::array records;
    if (const auto code = doc.get_array().get(records))
        return {nullptr, jsonError(code, &doc)};

    std::size_t count = 0;
    if (const auto code = records.count_elements().get(count))
        return {nullptr, jsonError(code, &doc)};
    if (count == 0)
        return {nullptr, QStringLiteral("no records")};

    SeriesBuilder builder;
    builder.reserve(count);
    std::array<double, MemberCount> current {};
    std::size_t number = 0;
    for (auto element : records) {
        ondemand::value record;
        if (const auto code = element.get(record))
            return {nullptr, jsonError(code, &doc)};
        ++number;
        if (!readRecord(record, number, &current))
            return {nullptr, m_jsonError ? jsonError(m_jsonError, &doc) : m_error};
        builder.add(current);
    }
    // Past the end of the document there is no location; anything else is trailing content.
    const char *location = nullptr;
    if (!doc.current_location().get(location) || number != count)
        return {nullptr, jsonError(TAPE_ERROR, &doc)};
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
    std::array<double, MemberCount> current {};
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
            // Counting first walks the slice's structure the way reading the whole does.
            std::size_t count = 0;
            ok = !parser.iterate(padded_string_view(data + open, close - open, m_json.capacity() - open)).get(doc)
                 && !doc.get_array().get(list) && !list.count_elements().get(count);
            if (ok) {
                for (auto element : list) {
                    ondemand::value record;
                    if (element.get(record) || !readRecord(record, ++number, &current)) {
                        ok = false;
                        break;
                    }
                    builder.add(current);
                }
            }
            const char *location = nullptr;
            ok = ok && doc.current_location().get(location) != SUCCESS && number - records == count;
        }
        data[open] = savedOpen;
        data[close - 1] = savedClose;
        if (!ok || number == records)
            return nullptr;
        if (records == 0 && !last)
            builder.reserve(std::size_t(double(number) * double(length) / double(close) * 1.02) + 16);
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

LogReadResult readPadded(padded_string_view json, std::size_t sliceSize = defaultSliceSize)
{
    // A UTF-8 byte-order mark is not part of the document.
    std::size_t skipped = 0;
    if (json.length() >= 3 && std::string_view(json.data(), 3) == "\xEF\xBB\xBF") {
        skipped = 3;
        json = padded_string_view(json.data() + 3, json.length() - 3, json.capacity() - 3);
    }
    try {
        if (json.length() > 4 * sliceSize) {
            if (auto series = Reader(json, skipped).runInSlices(sliceSize))
                return {std::move(series), QString()};
        }
        return Reader(json, skipped).run();
    } catch (const std::bad_alloc &) {
        return {nullptr, QStringLiteral("the log is too large for the memory available")};
    }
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
            return {nullptr, QStringLiteral("the log is too large for the memory available")};
        return readPadded(padded, std::max<std::size_t>(sliceSize, 1));
    } catch (const std::bad_alloc &) {
        return {nullptr, QStringLiteral("the log is too large for the memory available")};
    }
}

LogReadResult read_log_file(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {nullptr, QStringLiteral("cannot open: %1").arg(file.errorString())};
    if (file.isSequential())
        return {nullptr, QStringLiteral("cannot open: not a regular file")};

    const qint64 size = file.size();
    if (size <= 0)
        return {nullptr, QStringLiteral("the file is empty")};
    if (quint64(size) > SIMDJSON_MAXSIZE_BYTES)
        return {nullptr, QStringLiteral("the log is too large: %1 bytes, at most %2 can be read")
                             .arg(size)
                             .arg(quint64(SIMDJSON_MAXSIZE_BYTES))};
    try {
        FileBuffer buffer(std::size_t(size) + SIMDJSON_PADDING);
        if (!buffer.data())
            return {nullptr, QStringLiteral("the log is too large for the memory available")};
        // The file may shrink while it is read; what was read is what gets parsed.
        qint64 done = 0;
        while (done < size) {
            const qint64 got = file.read(buffer.data() + done, size - done);
            if (got < 0)
                return {nullptr, QStringLiteral("cannot read: %1").arg(file.errorString())};
            if (got == 0)
                break;
            done += got;
        }
        std::fill(buffer.data() + done, buffer.data() + size + SIMDJSON_PADDING, '\0');
        return readPadded(padded_string_view(buffer.data(), std::size_t(done), std::size_t(size) + SIMDJSON_PADDING));
    } catch (const std::bad_alloc &) {
        return {nullptr, QStringLiteral("the log is too large for the memory available")};
    }
}

} // namespace cvtlog
