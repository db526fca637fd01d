#pragma once

#include "log/rates.h"
#include "log/read/member_lookup.h"
#include "log/scratch_memory.h"

#include <array>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace cvtlog::reader {

// The records of a slice, member by member, and the rates between them: element k of a
// rate is derived from records k - 1 and k, so element 0 is left for the joiner, which
// has the record before.
struct SliceRecords
{
    std::array<std::vector<double, ScratchAllocator<double>>, memberCount> members;
    std::array<std::vector<double, ScratchAllocator<double>>, 3> rates; // ms2, revs2, irr
    // TIME as written where it has more digits than its double keeps: (record, text).
    std::vector<std::pair<std::size_t, std::string>> writtenTimes;

    std::size_t size() const { return members[0].size(); }
    RateInputs inputs(std::size_t k) const
    {
        return {members[timeMember][k], members[vssMember][k], members[rpmMember][k], members[rrMember][k]};
    }
    void push(const MemberValues &values)
    {
        for (int i = 0; i < memberCount; ++i)
            members[i].push_back(values[i]);
    }
    void clear()
    {
        for (auto &member : members)
            member.clear();
        for (auto &rate : rates)
            rate.clear();
        writtenTimes.clear();
    }
    void deriveRates()
    {
        const std::size_t n = size();
        for (auto &rate : rates)
            rate.resize(n);
        for (std::size_t k = 1; k < n; ++k) {
            const Rates r = rates_between(inputs(k - 1), inputs(k));
            rates[0][k] = r.ms2;
            rates[1][k] = r.revs2;
            rates[2][k] = r.irr;
        }
    }
};

} // namespace cvtlog::reader
