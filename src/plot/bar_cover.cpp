#include "plot/bar_cover.h"

#include <algorithm>

namespace plot {

namespace {

// The rows of one pixel column: [top, bottom).
struct Run
{
    int top = 0;
    int bottom = 0;
};

// Cuts the histogram of columns [first, first + heights.size()) standing on row base
// (upward when up, else hanging downward) into rectangles, one per step: the classic
// stack of open steps, each closed where a lower column ends it.
class Histogram
{
public:
    explicit Histogram(std::vector<QRect> &out)
        : m_out(out)
    {
    }

    void start(int firstColumn, int base, bool up)
    {
        m_column = firstColumn;
        m_base = base;
        m_up = up;
        m_open.clear();
    }

    void add(int height)
    {
        int start = m_column;
        while (!m_open.empty() && m_open.back().height > height) {
            const Step step = m_open.back();
            m_open.pop_back();
            const int below = std::max(height, m_open.empty() ? 0 : m_open.back().height);
            addStep(step.column, m_column, below, step.height);
            start = step.column;
        }
        if (height > 0 && (m_open.empty() || m_open.back().height < height))
            m_open.push_back({start, height});
        ++m_column;
    }

    void finish() { add(0); }

private:
    struct Step
    {
        int column;
        int height;
    };

    // Columns [from, to), heights (low, high] above (or below) the base.
    void addStep(int from, int to, int low, int high)
    {
        if (m_up)
            m_out.push_back(QRect(from, m_base - high, to - from, high - low));
        else
            m_out.push_back(QRect(from, m_base + low, to - from, high - low));
    }

    std::vector<QRect> &m_out;
    std::vector<Step> m_open;
    int m_column = 0;
    int m_base = 0;
    bool m_up = true;
};

} // namespace

void coverBars(const std::vector<PixelBar> &bars, int width, std::vector<QRect> &out)
{
    out.clear();
    if (bars.empty() || width < 1)
        return;

    // Columns of one group: consecutive, one run each, all sharing rows [shareTop, shareBottom).
    std::vector<Run> group;
    int groupStart = 0;
    int shareTop = 0;
    int shareBottom = 0;
    Histogram histogram(out);
    const auto closeGroup = [&] {
        if (group.empty())
            return;
        out.push_back(QRect(groupStart, shareTop, int(group.size()), shareBottom - shareTop));
        histogram.start(groupStart, shareTop, true);
        for (const Run &run : group)
            histogram.add(shareTop - run.top);
        histogram.finish();
        histogram.start(groupStart, shareBottom, false);
        for (const Run &run : group)
            histogram.add(run.bottom - shareBottom);
        histogram.finish();
        group.clear();
    };

    // The pixel columns from the first bar's to the last bar's right edge, each covered
    // by the bars that start at most width - 1 columns to its left.
    std::size_t first = 0;
    std::size_t end = 0;
    std::vector<Run> runs;
    const int lastColumn = bars.back().column + width - 1;
    int column = bars.front().column;
    while (column <= lastColumn) {
        while (end < bars.size() && bars[end].column <= column)
            ++end;
        while (first < end && bars[first].column <= column - width)
            ++first;
        if (first == end) {
            // No bar here: skip to the next one.
            closeGroup();
            column = bars[end].column;
            continue;
        }
        // At most width bars (a few, for the pens drawn this way): merge their rows into
        // runs, by top.
        runs.clear();
        for (std::size_t i = first; i < end; ++i) {
            const Run run{bars[i].top, bars[i].bottom};
            std::size_t at = runs.size();
            runs.push_back(run);
            for (; at > 0 && runs[at - 1].top > run.top; --at)
                runs[at] = runs[at - 1];
            runs[at] = run;
        }
        std::size_t merged = 0;
        for (std::size_t i = 1; i < runs.size(); ++i) {
            if (runs[i].top <= runs[merged].bottom)
                runs[merged].bottom = std::max(runs[merged].bottom, runs[i].bottom);
            else
                runs[++merged] = runs[i];
        }
        const std::size_t count = merged + 1;

        if (count > 1) {
            closeGroup();
            for (std::size_t i = 0; i < count; ++i)
                out.push_back(QRect(column, runs[i].top, 1, runs[i].bottom - runs[i].top));
        } else {
            const Run run = runs[0];
            if (!group.empty() && (std::max(shareTop, run.top) >= std::min(shareBottom, run.bottom)))
                closeGroup();
            if (group.empty()) {
                groupStart = column;
                shareTop = run.top;
                shareBottom = run.bottom;
            } else {
                shareTop = std::max(shareTop, run.top);
                shareBottom = std::min(shareBottom, run.bottom);
            }
            group.push_back(run);
        }
        ++column;
    }
    closeGroup();
}

} // namespace plot
