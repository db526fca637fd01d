/*
 * Turns the raw key of a further member into a unique channel name and back. unescapeKey() decodes
 * the key to UTF-8, extraNameAllowed() judges that decoded name, ExtraNames::add() gives it the
 * next index, and appendJsonKey() writes a name out as a key again. The table is open-addressed:
 * its slots hold indexes into m_names, and -1 marks a free one.
 */
#include "log/read/extra_members.h"

#include "log/channels.h"
#include "log/derived/derived_channels.h"
#include "log/read/byte_runs.h"

namespace cvtlog::reader {

bool extraNameAllowed(std::string_view name)
{
    if (name.empty() || name.size() > maxExtraNameBytes)
        return false;
    for (const SeriesChannel &series : seriesChannels) {
        if (series.name == name)
            return false;
    }
    for (const LogMember &member : logMembers) {
        if (member.name == name)
            return false;
    }
    return !derived::isDerivedName(name);
}

namespace {

// Code 0xE9, for example, takes the two-byte form and becomes C3 A9.
void appendUtf8(std::string &out, std::uint32_t code)
{
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

std::uint32_t hex4(std::string_view text)
{
    std::uint32_t code = 0;
    for (int k = 0; k < 4; ++k)
        code = code * 16 + std::uint32_t(byteRuns::hexValue(text[std::size_t(k)]));
    return code;
}

} // namespace

bool unescapeKey(std::string_view raw, std::string *name)
{
    name->clear();
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '\\') {
            *name += raw[i];
            continue;
        }
        // This read and the find() below have no check of their own: they rely on each backslash
        // starting a complete, valid escape.
        const char e = raw[++i];
        if (e != 'u') {
            const std::string_view from = "\"\\/bfnrt", to = "\"\\/\b\f\n\r\t";
            *name += to[from.find(e)];
            continue;
        }
        std::uint32_t code = hex4(raw.substr(i + 1, 4));
        i += 4;
        if (code >= 0xDC00 && code <= 0xDFFF)
            return false;
        if (code >= 0xD800 && code <= 0xDBFF) {
            // i stands on the last hex digit of the high half, so the low half's six characters
            // end at i + 6.
            if (raw.size() < i + 7 || raw[i + 1] != '\\' || raw[i + 2] != 'u')
                return false;
            const std::uint32_t low = hex4(raw.substr(i + 3, 4));
            if (low < 0xDC00 || low > 0xDFFF)
                return false;
            // D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            i += 6;
        }
        appendUtf8(*name, code);
    }
    return true;
}

void appendJsonKey(std::string &out, std::string_view name)
{
    out += '"';
    for (const char c : name) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            constexpr char digits[] = "0123456789abcdef";
            out += "\\u00";
            out += digits[(c >> 4) & 0xF];
            out += digits[c & 0xF];
        } else {
            out += c;
        }
    }
    out += '"';
}

int ExtraNames::add(std::string_view name)
{
    const int index = int(m_names.size());
    m_names.emplace_back(name);
    std::size_t slot = hash(name) & (slotCount - 1);
    // find() walks the same slots and stops at a free one. With at most 64 names in 128 slots
    // there is always one, and an index fits in the int8_t.
    while (m_slots[slot] >= 0)
        slot = (slot + 1) & (slotCount - 1);
    m_slots[slot] = std::int8_t(index);
    return index;
}

void ExtraNames::clear()
{
    m_names.clear();
    // Zero is a valid index, so free slots need -1; the constructor calls clear() for this too.
    m_slots.fill(-1);
}

} // namespace cvtlog::reader
