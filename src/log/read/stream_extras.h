#pragma once

#include "log/read/extra_members.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cvtlog::reader {

// The further channels of the records the record stream reads, and each record's values
// of them in short form: the names that have become channels since the stream started,
// by the rule of log_reader.h, so that the slice parser reading the short form makes the
// same channels with the same values.
class StreamExtras
{
public:
    // At the stream's start: no channels yet.
    void reset();
    // At a record's start.
    void beginRecord();

    // A record's key that is not one of the seven members, as its name.
    void key(std::string_view name);
    // Whether the value after that key is wanted: the key names a channel, or may make one.
    bool wanted() const { return m_key != noExtra; }
    // That value: whether it is a number, and its short form.
    void value(bool number, std::string_view text);

    // The record's members for the short form, each after a comma where the record holds
    // some already (open is ",{" alone otherwise): the channels the record made with the
    // number that made them, then each channel's last value, null where it is no number.
    void appendTo(std::string &record) const;

private:
    static constexpr int noExtra = -1;
    static constexpr int newExtra = -2;

    ExtraNames m_names;
    int m_key = noExtra;           // the channel the last key names, newExtra, or noExtra
    std::string m_keyName;         // the key's name, where it may make one
    std::uint64_t m_seen = 0;      // bit i: the record holds channel i
    std::array<std::string, maxExtraChannels> m_values;
    std::vector<std::pair<int, std::string>> m_made; // channels made in the record, with their number
};

} // namespace cvtlog::reader
