/*
 * Gathers one record's further members at a time: beginRecord(), then key() and value() by turns,
 * then appendTo(). Channel names last until reset(), while m_seen and m_made start afresh with
 * each record, so an entry of m_values is current only where its bit is set.
 */
#include "log/read/stream_extras.h"

namespace cvtlog::reader {

void StreamExtras::reset()
{
    m_names.clear();
    m_key = noExtra;
    beginRecord();
}

void StreamExtras::beginRecord()
{
    m_seen = 0;
    m_made.clear();
}

void StreamExtras::key(std::string_view name)
{
    m_key = m_names.find(name);
    if (m_key < 0 && !m_names.full() && extraNameAllowed(name)) {
        m_key = newExtra;
        m_keyName.assign(name);
    }
}

void StreamExtras::value(bool number, std::string_view text)
{
    int index = std::exchange(m_key, noExtra);
    if (index == noExtra)
        return;
    // A new name becomes a channel only with a number; otherwise it is dropped, and a later key
    // may still make it.
    if (index == newExtra) {
        if (!number || m_names.full())
            return;
        index = m_names.add(m_keyName);
        m_made.emplace_back(index, std::string(text));
    }
    m_seen |= std::uint64_t(1) << index;
    m_values[std::size_t(index)].assign(number ? text : std::string_view("null"));
}

void StreamExtras::appendTo(std::string &record) const
{
    const auto append = [&](int index, const std::string &value) {
        if (record.size() > 2)
            record += ',';
        appendJsonKey(record, m_names.name(std::size_t(index)));
        record += ':';
        record += value;
    };
    // In a fresh stream, b:1, a:2, b:"x" comes out as b:1, a:2, b:null, a:2.
    for (const auto &[index, number] : m_made)
        append(index, number);
    for (std::size_t i = 0; i < m_names.size(); ++i) {
        if (m_seen & (std::uint64_t(1) << i))
            append(int(i), m_values[i]);
    }
}

} // namespace cvtlog::reader
