#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The members of a record beyond the seven every record must have, read as further
// channels: which names may become one, and a small table of those that have.
namespace cvtlog::reader {

// At most this many further channels per log; names past them are not read.
inline constexpr std::size_t maxExtraChannels = 64;
// A name longer than this (in bytes, after unescaping) never becomes a channel.
inline constexpr std::size_t maxExtraNameBytes = 256;

// Whether a member of this name (unescaped) may become a channel: not empty, not too
// long, and not the name of a channel or series that exists anyway (the fixed and the
// derived channels, "time", "WHITEforLabel"), so that names stay unique.
bool extraNameAllowed(std::string_view name);

// A key's text between its quotes, with JSON's escapes (checked already), as the UTF-8
// name it stands for; false where it holds a lone surrogate, which names nothing.
bool unescapeKey(std::string_view raw, std::string *name);

// The key written back as a JSON string, quotes included, appended to out.
void appendJsonKey(std::string &out, std::string_view name);

// The names that have become channels, in that order, found by name.
class ExtraNames
{
public:
    ExtraNames() { clear(); }

    int find(std::string_view name) const
    {
        if (m_names.empty())
            return -1;
        for (std::size_t slot = hash(name) & (slotCount - 1);; slot = (slot + 1) & (slotCount - 1)) {
            const int index = m_slots[slot];
            if (index < 0 || m_names[std::size_t(index)] == name)
                return index;
        }
    }
    // The index of a new name (not found before); the table must have room.
    int add(std::string_view name);
    bool full() const { return m_names.size() >= maxExtraChannels; }
    std::size_t size() const { return m_names.size(); }
    const std::string &name(std::size_t index) const { return m_names[index]; }
    void clear();

private:
    static constexpr std::size_t slotCount = 2 * maxExtraChannels;
    static std::uint32_t hash(std::string_view name)
    {
        std::uint32_t h = 2166136261u;
        for (const char c : name)
            h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
        return h;
    }

    std::vector<std::string> m_names;
    std::array<std::int8_t, slotCount> m_slots {};
};

} // namespace cvtlog::reader
