#pragma once

#include "plot/decimation.h"

#include <cstddef>
#include <memory>
#include <tuple>
#include <vector>

namespace plot {

// What the curves drawn against one time axis work out alike, worked out once for all of
// them: whether the axis is finite throughout, and where the pixel columns of a decimated
// paint begin and end along it. The curves of a chart ask in turn, each with the same
// axis and view, so only the last answer of each kind is kept; a question about another
// axis, or an axis that has gone, is worked out anew. A curve given no group keeps one of
// its own.
//
// The curves keep a pointer to their group: it must outlive them, and be used only on the
// thread that paints them.
class CurveGroup
{
public:
    using Series = std::shared_ptr<const std::vector<double>>;

    CurveGroup() = default;
    CurveGroup(const CurveGroup &) = delete;
    CurveGroup &operator=(const CurveGroup &) = delete;

    // Whether the first count values of x are all finite.
    bool allFiniteX(const Series &x, std::size_t count);
    // The columns of the first count values of x, as ColumnPlan::find() lays them out.
    ColumnPlan &columnPlan(const Series &x, std::size_t count, double left, double columnWidth, int columns);

private:
    // The last value made from an axis and some parameters.
    template<typename Key, typename Value>
    class Last
    {
    public:
        template<typename Make>
        Value &get(const Series &x, const Key &key, Make make)
        {
            if (m_x.lock() != x || !(m_key == key)) {
                make(m_value);
                m_x = x;
                m_key = key;
            }
            return m_value;
        }

    private:
        std::weak_ptr<const std::vector<double>> m_x;
        Key m_key{};
        Value m_value{};
    };

    Last<std::size_t, bool> m_finiteX;
    Last<std::tuple<std::size_t, double, double, int>, ColumnPlan> m_plan;
};

} // namespace plot
