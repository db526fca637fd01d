#pragma once

#include "log/read/member_lookup.h"
#include "log/scratch_memory.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace cvtlog::reader {

// The records of a slice, member by member: the seven every record has, and the further
// members that became channels in the slice (by the rule in log_reader.h, counted from
// the slice's first record), each with a value per record, NaN where it has none.
struct SliceRecords
{
    using Values = std::vector<double, ScratchAllocator<double>>;

    std::array<Values, memberCount> members;
    std::vector<std::string> extraNames; // in the order they became channels in the slice
    std::vector<Values> extraValues;     // the first extraNames.size() of them; the rest kept for their room
    // TIME as written where it has more digits than its double keeps: (record, text).
    std::vector<std::pair<std::size_t, std::string>> writtenTimes;

    std::size_t size() const { return members[0].size(); }
    void push(const MemberValues &values)
    {
        for (int i = 0; i < memberCount; ++i)
            members[i].push_back(values[i]);
    }
    // A further channel from the record about to be pushed on: NaN for those before.
    void addExtra(const std::string &name)
    {
        if (extraValues.size() == extraNames.size())
            extraValues.emplace_back();
        extraValues[extraNames.size()].assign(size(), NAN);
        extraNames.push_back(name);
    }
    void clear()
    {
        for (auto &member : members)
            member.clear();
        extraNames.clear();
        for (auto &values : extraValues)
            values.clear();
        writtenTimes.clear();
    }
};

} // namespace cvtlog::reader
