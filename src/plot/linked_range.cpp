/*
 * Keeps the ranges of linked objects equal. Leader and follower pointers are raw and mirror each
 * other, so link changes update both ends. A change collects the linked members with group(), then
 * apply() writes the range to all of them before it runs the first listener, so no listener sees a
 * half-updated group. Fitting takes the same path, with a range made from the members' united
 * bounds.
 */
#include "plot/linked_range.h"

#include <algorithm>

namespace plot {

namespace {

// Shared by all groups; apply() takes a new number from it for each change.
unsigned long long lastChange = 0;

} // namespace

LinkedRange::LinkedRange(Range initial)
    : m_range(initial)
    , m_alive(std::make_shared<LinkedRange *>(this))
{
}

LinkedRange::~LinkedRange()
{
    setLink(nullptr);
    // Followers keep their range and fitting flag but are no longer held together through this
    // object.
    for (LinkedRange *follower : m_followers)
        follower->m_leader = nullptr;
}

Range LinkedRange::range() const
{
    return m_range;
}

bool LinkedRange::autoFit() const
{
    return m_autoFit;
}

void LinkedRange::setBoundsProvider(BoundsProvider provider)
{
    m_bounds = std::move(provider);
}

void LinkedRange::setListener(Listener listener)
{
    m_listener = std::move(listener);
}

void LinkedRange::setLink(LinkedRange *leader)
{
    if (leader == this || leader == m_leader)
        return;
    if (m_leader) {
        auto &siblings = m_leader->m_followers;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    m_leader = leader;
    if (!leader)
        return;
    leader->m_followers.push_back(this);

    // Taken after the link is made, so it spans both former groups.
    const std::vector<LinkedRange *> members = group();
    const bool fitting = std::any_of(members.begin(), members.end(),
                                     [](const LinkedRange *m) { return m->m_autoFit; });
    if (fitting)
        refitGroup(members);
    else
        apply(members, leader->m_range, false);
}

void LinkedRange::setRange(const Range &range)
{
    if (!isUsable(range))
        return;
    apply(group(), range, true);
}

void LinkedRange::setAutoFit(bool enable)
{
    // Switching off clears this member's flag alone; the group still fits while another member's
    // is set.
    m_autoFit = enable;
    if (enable)
        refitGroup(group());
}

void LinkedRange::dataChanged()
{
    const std::vector<LinkedRange *> members = group();
    if (std::any_of(members.begin(), members.end(), [](const LinkedRange *m) { return m->m_autoFit; }))
        refitGroup(members);
}

std::vector<LinkedRange *> LinkedRange::group() const
{
    // Groups are a handful of members: a linear search beats any set here.
    std::vector<LinkedRange *> members{const_cast<LinkedRange *>(this)};
    // The list grows while it is walked, hence the index; the search in visit ends the walk even
    // if links form a ring.
    for (std::size_t i = 0; i < members.size(); ++i) {
        const LinkedRange *member = members[i];
        auto visit = [&members](LinkedRange *next) {
            if (std::find(members.begin(), members.end(), next) == members.end())
                members.push_back(next);
        };
        if (member->m_leader)
            visit(member->m_leader);
        for (LinkedRange *follower : member->m_followers)
            visit(follower);
    }
    return members;
}

void LinkedRange::refitGroup(const std::vector<LinkedRange *> &members)
{
    std::optional<Range> bounds;
    for (const LinkedRange *member : members) {
        if (member->m_bounds)
            bounds = united(bounds, member->m_bounds());
    }
    if (!bounds)
        return;
    const Range fitted = fittedRange(*bounds, fitMargin);
    if (isUsable(fitted))
        apply(members, fitted, false);
}

void LinkedRange::apply(const std::vector<LinkedRange *> &members, const Range &range, bool byHand)
{
    const unsigned long long change = ++lastChange;
    std::vector<std::weak_ptr<LinkedRange *>> changed;
    for (LinkedRange *member : members) {
        // Done before the equality test, so setting the same range by hand still ends fitting.
        if (byHand)
            member->m_autoFit = false;
        if (member->m_range == range)
            continue;
        member->m_range = range;
        member->m_change = change;
        changed.push_back(member->m_alive);
    }
    for (const auto &weak : changed) {
        const std::shared_ptr<LinkedRange *> alive = weak.lock();
        if (!alive)
            continue;
        LinkedRange *member = *alive;
        // If a listener run for change 5 sets a new range, change 6 restamps the members it
        // alters, and change 5 then skips those still waiting.
        if (member->m_change == change && member->m_listener)
            member->m_listener();
    }
}

} // namespace plot
