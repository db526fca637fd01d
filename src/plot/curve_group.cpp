/*
 * Answers per-axis questions by handing each cache slot a callback, which runs only when the axis
 * or its parameters differ from the last ones asked.
 */
#include "plot/curve_group.h"

namespace plot {

bool CurveGroup::allFiniteX(const Series &x, std::size_t count)
{
    return m_finiteX.get(x, count, [&](bool &finite) { finite = allFinite(x->data(), count); });
}

ColumnPlan &CurveGroup::columnPlan(const Series &x, std::size_t count, double left, double columnWidth, int columns)
{
    return m_plan.get(x, {count, left, columnWidth, columns},
                      [&](ColumnPlan &plan) { plan.find(x->data(), count, left, columnWidth, columns); });
}

} // namespace plot
