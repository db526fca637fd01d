#pragma once

#include "log/read/byte_buffer.h"
#include "log/read/decimal_reducer.h"
#include "log/read/member_lookup.h"
#include "log/read/text_position.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cvtlog::reader {

// Reads records straight from the bytes as they come in, one after the other, and holds
// none of them: for the stretches of a log where no cut between two records can be
// trusted (a record of a gigabyte, a first element that never ends, a string full of
// commas and braces). It checks the syntax as json_syntax does, each fault at the same
// byte for the same reason, the nesting limit included, and finds a record that does not
// start as an object at its first byte. Each record is written out in short form for the
// slice parser, which reads it as it reads any record: the last value of each member the
// record has, in the order those values stand, cut down to what decides it
// (DecimalReducer for a long number or text, {} for an object, [] for a list); other
// members left out.
class RecordStream
{
public:
    enum class Stop {
        More,      // every byte given was taken: more are wanted
        Boundary,  // at the comma after a record, once records are short again; not taken
        End,       // the list has closed, and only blanks follow it
        Fault,     // a fault of syntax at faultAt(), for reason()
        NotObject, // the record that starts at faultAt() is not an object
    };

    // Starts over: at the document's first byte (blanks, then the list's '['), or at the
    // comma before a record (list false). Once leaveAfter bytes have been taken since the
    // last record at least that long ended (or since the start), the stream stops at the
    // next comma between two records. replaced: offsets from the start, ascending, of
    // bytes that stand as '?' for bytes that were not UTF-8; shown as such again.
    void start(bool list, std::uint64_t leaveAfter, std::vector<std::uint64_t> replaced = {});

    // Takes bytes from data on, length of them, in a buffer that holds at least 8 bytes more
    // after them (padding, or bytes to come); end: they are the document's last. consumed
    // is set to the bytes taken (up to a fault's byte, not including it). After Fault,
    // NotObject or End the stream takes no more.
    Stop feed(const char *data, std::size_t length, bool end, std::size_t *consumed);

    std::uint64_t taken() const { return m_taken; }
    // Line feeds in the bytes taken, and the characters after the last one (or in all),
    // counted as json_line_column() counts them.
    std::uint64_t newlines() const { return m_position.newlines(); }
    std::uint64_t column() const { return m_position.column(); }
    std::uint64_t faultAt() const { return m_faultAt; }
    const char *reason() const { return m_reason; }

    // The records read in short form since the last clearRecords(), each after a comma.
    ByteBuffer &records() { return m_records; }
    std::size_t recordCount() const { return m_recordCount; }
    void clearRecords();
    // Records not yet complete: a record has begun and not ended.
    bool inRecord() const { return m_open.size() >= 2; }

private:
    enum State : unsigned char {
        Document, ListFirst, ObjectFirst, Value, After, Key, Colon, String, Escape, Unicode, Number, Word, Done
    };
    enum NumberPart : unsigned char { Minus, Zero, Int, Point, Frac, Exp, ExpSign, ExpDigits };
    enum CaptureKind : unsigned char { NoCapture, KeyText, StringValue, NumberValue, WordValue };

    void beginCapture(CaptureKind kind, std::uint64_t at, char first);
    void capture(char c);
    void captureDigits(const char *digits, const char *end, bool allDigits);
    void captureUnescaped(char c);
    void endValue();
    void setMember(int member, std::string_view text, std::uint64_t at);
    int keyMember() const;
    void endRecord(std::uint64_t at);

    State m_state = Document;
    NumberPart m_numberPart = Minus;
    bool m_keyString = false;
    std::vector<char> m_open;
    std::uint64_t m_taken = 0;
    std::uint64_t m_tokenAt = 0;  // where the string, number or word being read starts
    std::uint64_t m_escapeAt = 0; // where the escape being read starts
    int m_hexDigits = 0;
    unsigned m_code = 0;
    const char *m_word = nullptr;
    std::size_t m_wordLength = 0;
    std::size_t m_wordAt = 0;
    bool m_negativeWord = false;

    std::uint64_t m_leaveAfter = 0;
    std::uint64_t m_shortFrom = 0; // where the last record at least m_leaveAfter long ended
    std::uint64_t m_recordAt = 0;

    // The member value or key being captured.
    CaptureKind m_capture = NoCapture;
    std::uint64_t m_captureAt = 0;
    std::uint64_t m_captureLength = 0; // raw bytes, all of them
    std::string m_raw;                 // the first of them
    std::size_t m_clean = 0;           // raw bytes up to the last point outside an escape
    bool m_keyEscaped = false;
    DecimalReducer m_reducer;
    bool m_reducing = false; // the value's characters go to m_reducer
    int m_member = -1; // the member the key just read names, or -1

    // The record being read: each member's last value, and where it stands.
    unsigned m_seen = 0;
    std::array<std::string, memberCount> m_values;
    std::array<std::uint64_t, memberCount> m_valueAt {};

    std::vector<std::uint64_t> m_replaced;

    ByteBuffer m_records;
    std::size_t m_recordCount = 0;

    TextPosition m_position;

    std::uint64_t m_faultAt = 0;
    const char *m_reason = nullptr;
};

} // namespace cvtlog::reader
