/*
 * Keeps the lines in order of last touch and derives A and B from that order, unless roles were
 * given. Touching a line or giving it a role moves it to the front, and the front two form the
 * default pair.
 */
#include "cursor/line_pair.h"

#include <algorithm>
#include <utility>

void LinePair::touch(Line line)
{
    if (m_given && line != m_given.a && line != m_given.b) {
        // With X given as A, Y as B and Y touched last, touching Z makes Z the new A. This must
        // run before Z enters m_recent.
        Line &older = touchedLater(m_given.a, m_given.b) ? m_given.b : m_given.a;
        older = line;
    }
    std::erase(m_recent, line);
    m_recent.insert(m_recent.begin(), line);
}

void LinePair::remove(Line line)
{
    std::erase(m_recent, line);
    if (line == m_given.a || line == m_given.b)
        m_given = {};
}

void LinePair::makeA(Line line, const TimeOf &timeOf)
{
    give(line, true, timeOf);
}

void LinePair::makeB(Line line, const TimeOf &timeOf)
{
    give(line, false, timeOf);
}

void LinePair::give(Line line, bool asA, const TimeOf &timeOf)
{
    Roles roles = this->roles(timeOf);
    // A line never touched, or removed since, cannot take a role.
    if (!roles || std::find(m_recent.begin(), m_recent.end(), line) == m_recent.end())
        return;
    Line &mine = asA ? roles.a : roles.b;
    Line &other = asA ? roles.b : roles.a;
    if (line == other)
        std::swap(mine, other);
    else
        mine = line;
    m_given = roles;
    // The chosen line counts as touched, so the next line placed replaces the other one.
    std::erase(m_recent, line);
    m_recent.insert(m_recent.begin(), line);
}

LinePair::Roles LinePair::roles(const TimeOf &timeOf) const
{
    if (m_given)
        return m_given;
    if (m_recent.size() < 2)
        return {};
    Line last = m_recent[0];
    Line before = m_recent[1];
    return timeOf(last) < timeOf(before) ? Roles {last, before} : Roles {before, last};
}

bool LinePair::touchedLater(Line first, Line second) const
{
    for (Line line : m_recent) {
        if (line == first)
            return true;
        if (line == second)
            return false;
    }
    return false;
}
