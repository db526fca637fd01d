#pragma once

#include "plot/view_range.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace plot {

// One direction's range of one view, optionally linked to other views' ranges.
//
// Links make a group: every member always holds the same range, and a change made on any
// member reaches all of them, whichever way the links point. A member's listener runs once
// after its range changed, never for a change that leaves its range as it was, and never
// for a change already overtaken by a newer one made from inside a listener.
//
// Automatic fitting belongs to the group: while any member fits automatically, the group
// shows the data of all members together (with a margin of fitMargin of the span on
// each side). Setting a range by hand on any
// member switches fitting off on every member.
class LinkedRange
{
public:
    using BoundsProvider = std::function<std::optional<Range>()>;
    using Listener = std::function<void()>;

    static constexpr double fitMargin = 0.02;

    explicit LinkedRange(Range initial = Range());
    ~LinkedRange();
    LinkedRange(const LinkedRange &) = delete;
    LinkedRange &operator=(const LinkedRange &) = delete;

    Range range() const;
    bool autoFit() const;

    // The bounds of this member's own data (nullopt when it has none).
    void setBoundsProvider(BoundsProvider provider);
    void setListener(Listener listener);

    // This member follows leader; nullptr unlinks. Linking to itself is ignored. Joining a
    // group with automatic fitting refits it; otherwise this member (and whatever follows
    // it) takes the leader's range.
    void setLink(LinkedRange *leader);

    // A range set by hand: ignored when not usable.
    void setRange(const Range &range);
    void setAutoFit(bool enable);
    // Call when this member's data changed: refits the group if it fits automatically.
    void dataChanged();

    // Every member linked to this one directly or through others, this one first.
    std::vector<LinkedRange *> group() const;

private:
    void refitGroup(const std::vector<LinkedRange *> &members);
    void apply(const std::vector<LinkedRange *> &members, const Range &range, bool byHand);

    Range m_range;
    bool m_autoFit = false;
    unsigned long long m_change = 0;
    LinkedRange *m_leader = nullptr;
    std::vector<LinkedRange *> m_followers;
    BoundsProvider m_bounds;
    Listener m_listener;
    // Lets a change in progress notice a member destroyed by an earlier listener.
    std::shared_ptr<LinkedRange *> m_alive;
};

} // namespace plot
