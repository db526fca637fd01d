#include "traces/trace_table.h"

namespace cvtlog {

namespace {

// The data rows of the table are the channels, in their order: the readout, the
// measurement and the toggles index one by the other.
constexpr bool rowsFollowChannels()
{
    for (std::size_t i = 0; i < channels.size(); ++i) {
        if (traceTable[i].channel != int(i))
            return false;
    }
    return traceTable.back().isLabel();
}
static_assert(rowsFollowChannels());

} // namespace

const Trace &trace(int row)
{
    return traceTable.at(std::size_t(row - 1));
}

const Trace &traceOfChannel(std::size_t i)
{
    return traceTable.at(i);
}

} // namespace cvtlog
