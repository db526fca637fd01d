/*
 * Checks a JSON list of log records as it arrives in pieces and writes each record anew with just
 * the members that logMembers names, long scalars and nested containers replaced by short forms.
 * After start, feed runs a state machine over each piece; what a half-read token needs is kept in
 * the object, so a piece may end at any byte. The size of m_open steers the work: at 1 the parse
 * is in the list itself, at 2 in a record, where keys and values are captured, and anything deeper
 * is only checked. A key sets m_member, the value after it is stored for that member, and
 * endRecord joins the stored values into m_records. Offsets run on over all pieces since start, so
 * each piece must begin at the first byte the last call did not consume.
 */
#include "log/read/record_stream.h"

#include "log/json_syntax.h"
#include "log/read/byte_runs.h"
#include "log/read/value_lexing.h"

#include <algorithm>

namespace cvtlog::reader {
namespace {

using byteRuns::digitRunEnd;
using byteRuns::hexValue;
using byteRuns::isDigit;
using byteRuns::stringRunEnd;

// A value of up to this many bytes is written out as it stands.
constexpr std::size_t wholeValueBytes = 4096;
// The start of a long text that is no number, as a message shows it.
constexpr std::size_t shownBytes = 1000;
// A key longer than this names no member, however it is escaped.
constexpr std::size_t keyBytes = 64;

// A byte that starts a value, for telling a record that is not an object from a byte
// that starts none ("expected a value").
bool startsValue(char c)
{
    return c == '[' || c == '{' || c == '"' || c == '-' || isDigit(c) || !wordStartingWith(c).empty();
}

} // namespace

// Clears what an earlier run left, so one object can read several stretches in turn. With list
// false the text begins just past a comma between two records; the list counts as already open, so
// depths and messages match those of a whole document. The offsets in replaced must be ascending,
// since endValue searches them by halves, and counted as feed counts: the first byte fed is 0, or
// 1 when list is false.
void RecordStream::start(bool list, std::uint64_t leaveAfter, std::vector<std::uint64_t> replaced)
{
    m_open.clear();
    m_state = list ? Document : Value;
    if (!list)
        m_open.push_back('[');
    m_taken = 0;
    m_leaveAfter = leaveAfter;
    m_shortFrom = 0;
    m_capture = NoCapture;
    m_member = -1;
    m_seen = 0;
    m_replaced = std::move(replaced);
    m_records.resize(0);
    m_recordCount = 0;
    m_position.reset();
    m_reason = nullptr;
    if (!list) {
        // The comma itself: taken here, so that the record after it is checked as one.
        m_taken = 1;
        m_position.reset(1);
    }
}

// Drops the finished records but leaves the parse where it stands. It may be called between feeds
// while a record is half read, because that record's values wait in m_values until endRecord.
void RecordStream::clearRecords()
{
    m_records.resize(0);
    m_recordCount = 0;
}

// The opening byte is captured here, so the caller steps over it without capturing it again. From
// then on m_captureLength counts every raw byte, quotes and backslashes included, while m_raw
// keeps a prefix of bounded size.
void RecordStream::beginCapture(CaptureKind kind, std::uint64_t at, char first)
{
    m_capture = kind;
    m_captureAt = at;
    m_captureLength = 1;
    m_raw.assign(1, first);
    m_clean = 1;
    m_keyEscaped = false;
    // A string's characters go to the reducer as they come; a number's only once it is
    // longer than a value kept whole.
    m_reducing = kind == StringValue;
    if (m_reducing)
        m_reducer.reset();
}

// A raw byte of the key or value being captured.
void RecordStream::capture(char c)
{
    ++m_captureLength;
    // A key keeps 64 bytes and its two quotes, a value one byte more than may be written whole.
    // The count above goes on past these caps, and comparing it with the limit later tells whether
    // m_raw holds the entire text.
    const std::size_t most = m_capture == KeyText ? keyBytes + 2 : wholeValueBytes + 1;
    if (m_raw.size() < most)
        m_raw.push_back(c);
}

// A run of digits of the number or string value being captured, or (digits false) one
// other character of a number.
void RecordStream::captureDigits(const char *digits, const char *end, bool allDigits)
{
    const std::size_t count = std::size_t(end - digits);
    // With 4090 bytes of a number kept and a run of 10 to come, 4100 passes 4096: the reducer is
    // given the 4090 from m_raw first, then the run below. The switch must come before m_raw is
    // filled to its cap, while it still holds everything so far.
    if (!m_reducing && m_captureLength + count > wholeValueBytes) {
        // Too long to be kept whole: what came so far, all of it kept, is reduced too.
        m_reducer.reset();
        for (const char c : m_raw)
            m_reducer.feed(c);
        m_reducing = true;
    }
    m_captureLength += count;
    constexpr std::size_t most = wholeValueBytes + 1;
    if (m_raw.size() < most)
        m_raw.append(digits, std::min(count, most - m_raw.size()));
    if (m_reducing) {
        if (allDigits)
            m_reducer.feedDigits(digits, end);
        else
            m_reducer.feed(*digits);
    }
    if (m_capture == StringValue)
        m_clean = std::max(m_clean, std::min(m_raw.size(), shownBytes));
}

// A character of a string value as it reads after its escapes.
void RecordStream::captureUnescaped(char c)
{
    // The reducer learns only that a character above ASCII came, not which one. Keys pass through
    // here too and are left out, as no reducer runs for them.
    if (m_capture == StringValue)
        m_reducer.feed(static_cast<unsigned char>(c) >= 0x80 ? '\x80' : c);
}

void RecordStream::setMember(int member, std::string_view text, std::uint64_t at)
{
    // A member that occurs twice in a record keeps its last value and that value's offset, since
    // both are overwritten. The member's index must be less than the number of bits in m_seen.
    m_seen |= 1u << member;
    m_values[std::size_t(member)].assign(text); // into the room the last value left
    m_valueAt[std::size_t(member)] = at;
}

// The value captured is complete: its short form is the member's value.
void RecordStream::endValue()
{
    const CaptureKind kind = m_capture;
    m_capture = NoCapture;
    if (m_member < 0)
        return;
    // Cleared as it is taken, so that no later value is stored under the same key.
    const int member = std::exchange(m_member, -1);
    // Bytes that stood as '?' show as they were.
    if (!m_replaced.empty()) {
        // Offsets map straight to places in m_raw, which is an unbroken prefix of the raw text:
        // for a value captured at 100, a replaced byte at 105 becomes m_raw[5]. Places beyond the
        // kept prefix are skipped. This must come before the value is stored below.
        auto it = std::lower_bound(m_replaced.begin(), m_replaced.end(), m_captureAt);
        for (; it != m_replaced.end() && *it < m_captureAt + m_raw.size(); ++it)
            m_raw[std::size_t(*it - m_captureAt)] = char(0xFF);
    }
    // The counted length decides, not the size of m_raw. A string of 4094 plain bytes with its two
    // quotes makes 4096 and is kept as written; one byte more and it takes the short form.
    if (m_captureLength <= wholeValueBytes) {
        setMember(member, m_raw, m_captureAt);
        return;
    }
    if (kind == StringValue) {
        if (m_reducer.valid()) {
            setMember(member, '"' + m_reducer.text() + '"', m_captureAt);
        } else {
            // Text that is no number: its start, and a character that keeps it so.
            m_raw.resize(std::min(m_clean, shownBytes));
            setMember(member, m_raw + "#\"", m_captureAt);
        }
    } else {
        // Words are far below the limit, so this is a number, and captureDigits has already turned
        // to the reducer when it passed 4096 bytes.
        setMember(member, m_reducer.text(), m_captureAt);
    }
}

// The member the key just captured names, or -1: one written plainly, or with escapes
// that unescape to a member's name.
int RecordStream::keyMember() const
{
    // Past this length m_raw lacks the end of the key. Up to it, m_raw holds the key whole with
    // both quotes, which the next line strips.
    if (m_captureLength > keyBytes + 2)
        return -1;
    const std::string_view raw = std::string_view(m_raw).substr(1, m_raw.size() - 2);
    if (!m_keyEscaped)
        return memberIndexOf(raw);
    std::string name;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '\\') {
            name.push_back(raw[i]);
            continue;
        }
        // feed has already refused malformed escapes, so the byte after the backslash, the four
        // hex digits and the match in the table below are sure to be there.
        const char e = raw[++i];
        if (e == 'u') {
            unsigned code = 0;
            for (int k = 1; k <= 4; ++k)
                code = code * 16 + unsigned(hexValue(raw[i + std::size_t(k)]));
            i += 4;
            if (code >= 0x80)
                return -1; // no member's name holds such a character
            name.push_back(char(code));
        } else {
            const std::string_view from = "\"\\/bfnrt", to = "\"\\/\b\f\n\r\t";
            name.push_back(to[from.find(e)]);
        }
    }
    return memberIndexOf(name);
}

// Called with the offset just past the record's closing brace, once m_open is back to the list
// alone. Clearing m_seen is enough to forget the old values; their strings stay for reuse.
void RecordStream::endRecord(std::uint64_t at)
{
    // The members in the order their last values stand: by insertion, there are few.
    int order[memberCount];
    int count = 0;
    for (int member = 0; member < memberCount; ++member) {
        if (!(m_seen & (1u << member)))
            continue;
        // Members are visited by index and later offsets shift right: if member 0 stands at 40 and
        // member 1 at 10, order becomes 1, 0.
        int k = count++;
        for (; k > 0 && m_valueAt[std::size_t(order[k - 1])] > m_valueAt[std::size_t(member)]; --k)
            order[k] = order[k - 1];
        order[k] = member;
    }
    // Every record brings its own leading comma, the first one too, so m_records is a run of
    // ",{...}" pieces. A record with no known member still yields ",{}" and is counted.
    std::string record = ",{";
    for (int k = 0; k < count; ++k) {
        if (k)
            record += ',';
        record += '"';
        record += logMembers[std::size_t(order[k])].name;
        record += "\":";
        record += m_values[std::size_t(order[k])];
    }
    record += '}';
    m_records.append(record.data(), record.size());
    ++m_recordCount;
    m_seen = 0;
    // A record that alone spans m_leaveAfter bytes restarts the count at its end. With a limit of
    // 100, a record from 10 to 150 sets m_shortFrom to 150, so a comma right there is at distance
    // 0 and makes no boundary.
    if (at - m_recordAt >= m_leaveAfter)
        m_shortFrom = at;
}

// Runs until the piece is used up or there is something to report. Running out of bytes is a fault
// only when end is true, which the caller sets with the last piece; End is returned only then,
// with the list closed. The number of bytes taken is set on every return.
RecordStream::Stop RecordStream::feed(const char *data, std::size_t length, bool end, std::size_t *consumed)
{
    const char *p = data;
    const char *const stop = data + length;
    // Valid throughout the call because m_taken still stands for data[0]; it is moved only at the
    // very end.
    const auto offset = [&](const char *at) { return m_taken + std::uint64_t(at - data); };
    Stop result = Stop::More;
    // Leaves p on the offending byte, so that byte is not counted as taken. The Done state keeps
    // later calls from parsing on after a fault.
    const auto fault = [&](std::uint64_t at, const char *why) {
        m_faultAt = at;
        m_reason = why;
        m_state = Done;
        result = Stop::Fault;
    };
    // False means the piece ended in blanks. The state is then unchanged, and the next call goes
    // on in the same case.
    const auto skipBlanks = [&] {
        while (p < stop && isJsonWhitespace(*p))
            ++p;
        return p < stop;
    };

    while (p < stop && result == Stop::More) {
        switch (m_state) {
        case Document:
            if (!skipBlanks())
                break;
            // The pipeline starts a list here and nothing else.
            m_open.push_back('[');
            ++p;
            m_state = ListFirst;
            break;
        case ListFirst:
            if (!skipBlanks())
                break;
            // An empty list is accepted only here, right after the bracket. After a comma the
            // state is Value, where a closing bracket fails with "expected a value", so "[1,]"
            // inside a record is refused.
            if (*p == ']') {
                ++p;
                m_open.pop_back();
                m_state = After;
                break;
            }
            m_state = Value;
            break;
        case ObjectFirst:
        case Key:
            if (!skipBlanks())
                break;
            // The same rule for objects: a brace may close one that is still empty, but not follow
            // a comma, which leads to Key.
            if (*p == '}' && m_state == ObjectFirst) {
                ++p;
                m_open.pop_back();
                if (m_open.size() == 1)
                    endRecord(offset(p));
                m_state = After;
                break;
            }
            if (*p != '"') {
                fault(offset(p), "expected a member name");
                break;
            }
            // Whether a colon or a separator follows the string has to be remembered apart from
            // the capture, since strings deeper than a record are not captured at all.
            m_keyString = true;
            if (m_open.size() == 2)
                beginCapture(KeyText, offset(p), '"');
            m_tokenAt = offset(p);
            ++p;
            m_state = String;
            break;
        case Colon:
            if (!skipBlanks())
                break;
            if (*p != ':') {
                fault(offset(p), "expected ':'");
                break;
            }
            ++p;
            m_state = Value;
            break;
        case Value: {
            if (!skipBlanks())
                break;
            const char c = *p;
            const std::size_t depth = m_open.size();
            // A value of another type directly in the list is reported as NotObject, with its byte
            // not taken. A byte that starts no value falls through to the "expected a value" fault
            // below.
            if (depth == 1 && c != '{' && startsValue(c)) {
                m_faultAt = offset(p);
                m_state = Done;
                result = Stop::NotObject;
                break;
            }
            m_tokenAt = offset(p);
            const bool member = depth == 2 && m_member >= 0;
            if (c == '[' || c == '{') {
                // The depth includes the list itself, also when start was told that the list is
                // already open.
                if (depth >= maxNestingLevels) {
                    fault(offset(p), tooDeepReason);
                    break;
                }
                // A container under a known member is stored at once as empty brackets. Its
                // contents are still checked but never captured, and clearing m_member ends the
                // key's claim.
                if (member)
                    setMember(std::exchange(m_member, -1), c == '[' ? "[]" : "{}", offset(p));
                if (depth == 1) {
                    m_recordAt = offset(p);
                    m_seen = 0;
                }
                m_open.push_back(c);
                ++p;
                m_state = c == '[' ? ListFirst : ObjectFirst;
            } else if (c == '"') {
                m_keyString = false;
                if (member)
                    beginCapture(StringValue, offset(p), c);
                ++p;
                m_state = String;
            } else if (c == '-' || isDigit(c)) {
                if (member)
                    beginCapture(NumberValue, offset(p), c);
                m_numberPart = c == '-' ? Minus : c == '0' ? Zero : Int;
                ++p;
                m_state = Number;
            } else {
                const std::string_view word = wordStartingWith(c);
                if (word.empty()) {
                    fault(offset(p), "expected a value");
                    break;
                }
                if (member)
                    beginCapture(WordValue, offset(p), c);
                // Only a pointer and a length are held from one feed to the next, so the word's
                // characters must outlive the call. The first one is already matched by the
                // lookup, hence the start at 1.
                m_word = word.data();
                m_wordLength = word.size();
                m_wordAt = 1;
                m_negativeWord = false;
                ++p;
                m_state = Word;
            }
            break;
        }
        case After: {
            if (!skipBlanks())
                break;
            if (m_open.empty()) {
                fault(offset(p), "unexpected content after the document");
                break;
            }
            const char open = m_open.back();
            const char c = *p;
            if (c == (open == '[' ? ']' : '}')) {
                ++p;
                m_open.pop_back();
                if (open == '{' && m_open.size() == 1)
                    endRecord(offset(p));
                break;
            }
            if (c != ',') {
                fault(offset(p), open == '[' ? "expected ',' or ']'" : "expected ',' or '}'");
                break;
            }
            // A boundary falls only at a comma between records, never inside one. The comma stays
            // untaken and the state stays After; a stream started with list false counts that
            // comma as its own first byte.
            if (m_open.size() == 1 && offset(p) - m_shortFrom >= m_leaveAfter) {
                result = Stop::Boundary;
                break;
            }
            ++p;
            m_state = open == '[' ? Value : Key;
            break;
        }
        case String: {
            // A captured length of 1 means only the opening quote has been seen, so p is at the
            // key's first character. A key cut by the end of the piece, holding an escape or
            // having no closing quote within 64 bytes goes the slower way through capture and
            // keyMember instead.
            if (m_capture == KeyText && m_captureLength == 1) {
                // A record's key written plainly and wholly here, as nearly all are: looked
                // up where it stands (the buffer holds padding after its bytes).
                const char *end = p;
                const char *const limit = std::min(stop, p + keyBytes);
                while (end < limit && *end != '"' && *end != '\\' && static_cast<unsigned char>(*end) >= 0x20)
                    ++end;
                if (end < limit && *end == '"') {
                    m_member = memberLookup.find(p);
                    m_capture = NoCapture;
                    p = end + 1;
                    m_state = Colon;
                    break;
                }
            }
            // This covers strings that are not captured, keys already too long to name a member,
            // and values past 4096 bytes that the reducer has given up on. Until it gives up, a
            // long string must still be fed on, as it may yet prove to be a number.
            if (m_capture == NoCapture || (m_capture == KeyText && m_raw.size() >= keyBytes + 2)
                || (m_capture == StringValue && m_raw.size() > wholeValueBytes && m_reducer.failed())) {
                // Nothing of it is wanted, or nothing more: its bytes are only checked.
                const char *run = stringRunEnd(p, stop);
                if (m_capture != NoCapture)
                    m_captureLength += std::uint64_t(run - p);
                p = run;
                if (p == stop)
                    break;
            }
            if (m_capture == StringValue && isDigit(*p)) {
                const char *run = digitRunEnd(p, stop);
                captureDigits(p, run, true);
                p = run;
                break;
            }
            const char c = *p;
            if (c == '"') {
                ++p;
                if (m_capture == KeyText) {
                    capture(c);
                    m_member = keyMember();
                    m_capture = NoCapture;
                    m_raw.clear();
                } else if (m_capture != NoCapture) {
                    capture(c);
                    endValue();
                }
                // For a key, m_member is set by now and the value after the colon will use it.
                m_state = m_keyString ? Colon : After;
                break;
            }
            if (c == '\\') {
                m_escapeAt = offset(p);
                if (m_capture != NoCapture) {
                    capture(c);
                    m_keyEscaped = true;
                }
                ++p;
                m_state = Escape;
                break;
            }
            if (static_cast<unsigned char>(c) < 0x20) {
                fault(offset(p), "control character in a string");
                break;
            }
            if (m_capture != NoCapture) {
                capture(c);
                captureUnescaped(c);
                if (m_raw.size() <= shownBytes)
                    m_clean = m_raw.size();
            }
            ++p;
            break;
        }
        case Escape: {
            const char c = *p;
            // The position found here also indexes the table of unescaped characters below, so
            // both must keep the same order. The letter u is in neither and goes to its own state.
            const std::size_t k = std::string_view("\"\\/bfnrt").find(c);
            if (c != 'u' && k == std::string_view::npos) {
                fault(m_escapeAt, "invalid escape");
                break;
            }
            if (m_capture != NoCapture)
                capture(c);
            ++p;
            if (c == 'u') {
                m_hexDigits = 0;
                m_code = 0;
                m_state = Unicode;
                break;
            }
            if (m_capture != NoCapture) {
                captureUnescaped("\"\\/\b\f\n\r\t"[k]);
                if (m_raw.size() <= shownBytes)
                    m_clean = m_raw.size();
            }
            m_state = String;
            break;
        }
        case Unicode: {
            const char c = *p;
            const int digit = hexValue(c);
            if (digit < 0) {
                fault(m_escapeAt, "invalid \\u escape");
                break;
            }
            m_code = m_code * 16 + unsigned(digit);
            if (m_capture != NoCapture)
                capture(c);
            ++p;
            if (++m_hexDigits == 4) {
                if (m_capture != NoCapture) {
                    captureUnescaped(m_code < 0x80 ? char(m_code) : '\x80');
                    if (m_raw.size() <= shownBytes)
                        m_clean = m_raw.size();
                }
                m_state = String;
            }
            break;
        }
        case Number: {
            const char c = *p;
            const char *next = p + 1;
            bool ends = false;
            // Each part records what was read last and so what may follow. The number 1.5e+3
            // passes through Int, Point, Frac, Exp, ExpSign and ExpDigits. After a leading zero
            // only a point or an exponent may follow: in 01 the number ends at 0, and the 1 then
            // fails in After as a missing separator.
            switch (m_numberPart) {
            case Minus:
                if (c == 'I') {
                    // -Infinity, read as a word; a fault in it is one of a number.
                    m_word = negativeInfinityWord.data();
                    m_wordLength = negativeInfinityWord.size();
                    m_wordAt = 1;
                    m_negativeWord = true;
                    m_state = Word;
                    if (m_capture != NoCapture)
                        m_capture = WordValue;
                    next = p; // the word takes the I itself
                    break;
                }
                if (!isDigit(c)) {
                    fault(m_tokenAt, "invalid number");
                    break;
                }
                m_numberPart = c == '0' ? Zero : Int;
                break;
            case Int:
            case Frac:
            case ExpDigits:
                if (isDigit(c)) {
                    next = digitRunEnd(p, stop);
                    break;
                }
                if (c == '.' && m_numberPart == Int)
                    m_numberPart = Point;
                else if ((c == 'e' || c == 'E') && m_numberPart != ExpDigits)
                    m_numberPart = Exp;
                else
                    ends = true;
                break;
            case Zero:
                if (c == '.')
                    m_numberPart = Point;
                else if (c == 'e' || c == 'E')
                    m_numberPart = Exp;
                else
                    ends = true;
                break;
            case Point:
                if (!isDigit(c)) {
                    fault(m_tokenAt, "invalid number");
                    break;
                }
                m_numberPart = Frac;
                break;
            case Exp:
                if (c == '+' || c == '-') {
                    m_numberPart = ExpSign;
                    break;
                }
                [[fallthrough]];
            case ExpSign:
                if (!isDigit(c)) {
                    fault(m_tokenAt, "invalid number");
                    break;
                }
                m_numberPart = ExpDigits;
                break;
            }
            // The breaks above leave only the inner switch, so a fault has to be caught here
            // before the byte is captured or stepped over.
            if (result != Stop::More)
                break;
            // A number has no closing mark, so the byte after it ends it. That byte is not taken
            // but looked at again in After.
            if (ends) {
                if (m_capture != NoCapture)
                    endValue();
                m_state = After;
                break;
            }
            if (m_capture == NumberValue)
                captureDigits(p, next, isDigit(c));
            p = next;
            break;
        }
        case Word: {
            if (*p != m_word[m_wordAt]) {
                fault(m_tokenAt, m_negativeWord ? "invalid number" : "invalid literal");
                break;
            }
            if (m_capture != NoCapture)
                capture(*p);
            ++p;
            // A word is complete at its last letter, without waiting for the next byte, so extra
            // letters after it fail in After as a missing separator.
            if (++m_wordAt == m_wordLength) {
                if (m_capture != NoCapture)
                    endValue();
                m_state = After;
            }
            break;
        }
        // Once a fault, a non-object or the end has been reported, further bytes are taken unread
        // and the answer is More.
        case Done:
            p = stop;
            break;
        }
    }

    // Reached only if the last piece was used up with nothing reported. An empty last piece works
    // too, since the verdict rests on the state alone.
    if (result == Stop::More && end && p == stop) {
        // The document ends here: whatever is open fails as json_syntax says.
        const std::uint64_t at = offset(p);
        switch (m_state) {
        case Number:
            if (m_numberPart == Minus || m_numberPart == Point || m_numberPart == Exp || m_numberPart == ExpSign) {
                fault(m_tokenAt, "invalid number");
                break;
            }
            fault(at, m_open.empty() ? "unexpected content after the document" : "the document ends early");
            break;
        case After:
            // The one state in which a document may end: a value is complete and no bracket is
            // open.
            if (m_open.empty()) {
                m_state = Done;
                result = Stop::End;
            } else {
                fault(at, "the document ends early");
            }
            break;
        case Colon:
            fault(at, "expected ':'");
            break;
        case String:
        case Escape:
            fault(at, "unterminated string");
            break;
        case Unicode:
            fault(m_escapeAt, "invalid \\u escape");
            break;
        case Word:
            fault(m_tokenAt, m_negativeWord ? "invalid number" : "invalid literal");
            break;
        case Document:
            fault(at, "the document is empty");
            break;
        case ListFirst:
        case ObjectFirst:
        case Key:
        case Value:
            fault(at, "the document ends early");
            break;
        case Done:
            break;
        }
    }

    // A fault's byte is not taken, nor the comma of a boundary.
    const std::size_t taken = std::size_t(p - data);
    // The position is advanced over the taken bytes only, so at a boundary it stands at the comma.
    m_position.count(data, data + taken);
    m_taken += taken;
    *consumed = taken;
    // The token may have begun in an earlier piece, so the way back is reckoned from offsets, not
    // from p. For "-x" with the minus at 20, the x at 21 is not taken: m_taken is 21 and the
    // position goes back by 1.
    if ((result == Stop::Fault || result == Stop::NotObject) && m_faultAt < m_taken) {
        // A fault at the start of the number, word or escape it is in: all the bytes since
        // are ASCII on one line.
        m_position.back(m_taken - m_faultAt);
    }
    return result;
}

} // namespace cvtlog::reader
