#pragma once

#include <functional>
#include <vector>

// Which two cursor lines are measured, and which of them is A and which B.
//
// By default they are the two lines placed or moved last, A the earlier in time (the
// older of the two where both stand at one time). A user may give the roles instead
// ("make this A / B"); given roles stay when the lines are dragged past each other. A
// line placed or moved that is not one of the two then takes the role of the one of them
// touched longer ago, and removing either of them gives the choice back to the default.
//
// Lines are opaque ids here; the pair never reads through them.
class LinePair
{
public:
    using Line = const void *;
    using TimeOf = std::function<double(Line)>;

    struct Roles
    {
        Line a = nullptr; // both nullptr with fewer than two lines
        Line b = nullptr;
        explicit operator bool() const { return a && b; }
    };

    // A line was placed, dragged or moved by key.
    void touch(Line line);
    void remove(Line line);
    // Gives `line` the role of A (or B); the line that was A (B) takes the other role
    // where `line` had it, and stays B (A) otherwise. Nothing with fewer than two lines.
    void makeA(Line line, const TimeOf &timeOf);
    void makeB(Line line, const TimeOf &timeOf);

    Roles roles(const TimeOf &timeOf) const;
    // The roles the user gave; empty while the default pair stands.
    Roles given() const { return m_given; }

private:
    void give(Line line, bool asA, const TimeOf &timeOf);
    bool touchedLater(Line first, Line second) const;

    std::vector<Line> m_recent; // every line, the one touched last first
    Roles m_given;
};
