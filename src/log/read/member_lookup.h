#pragma once

#include "log/channels.h"

#include <QString>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

// The members a record must have, found by name, and what follows from their names.
namespace cvtlog::reader {

inline constexpr int memberCount = int(logMembers.size());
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

inline constexpr int timeMember = memberIndexOf("TIME");
inline constexpr int vssMember = memberIndexOf("VSS");
inline constexpr int rpmMember = memberIndexOf("RPM");
inline constexpr int rrMember = memberIndexOf("RR");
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

inline constexpr MemberLookup memberLookup;

inline QLatin1String memberName(int member)
{
    return QLatin1String(logMembers[member].name.data(), qsizetype(logMembers[member].name.size()));
}

// The fewest bytes a record can take: every member with a one-digit value, and the comma
// to the next record.
inline constexpr std::size_t minRecordBytes = [] {
    std::size_t bytes = 2 + 1 + (logMembers.size() - 1);
    for (const LogMember &member : logMembers)
        bytes += member.name.size() + 4; // "NAME":0
    return bytes;
}();

} // namespace cvtlog::reader
