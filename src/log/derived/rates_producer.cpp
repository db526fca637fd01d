/*
 * Fills ms2, revs2 and irr by handing each pair of neighbouring records to rates_between. A call
 * writes only its own part of the outputs and keeps no state, so parts can run side by side.
 */
#include "log/derived/rates_producer.h"

#include "log/rates.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace cvtlog::derived {
namespace {

// produceRates finds its channels by position in this list and the next, so a change of order here
// needs the same change there.
constexpr std::array<std::string_view, 4> inputNames = {"TIME", "VSS", "RPM", "RR"};
constexpr std::array<Output, 3> outputList = {{{"ms2", "m/s2", 3}, {"revs2", "rev/s2", 3}, {"irr", "irr/s2", 3}}};

void produceRates(std::span<const std::span<const double>> in, std::span<const std::span<double>> out,
                  std::size_t begin, std::size_t end)
{
    const double *const time = in[0].data();
    const double *const vss = in[1].data();
    const double *const rpm = in[2].data();
    const double *const rr = in[3].data();
    double *const ms2 = out[0].data();
    double *const revs2 = out[1].data();
    double *const irr = out[2].data();
    for (std::size_t k = begin; k < end && k < 2; ++k)
        ms2[k] = revs2[k] = irr[k] = 0.0;
    // The first pair is elements 1 and 2. A part that begins later reads element begin - 1, which
    // belongs to the part before; that is harmless, as inputs are only read.
    for (std::size_t k = std::max<std::size_t>(begin, 2); k < end; ++k) {
        const Rates r = rates_between({time[k - 1], vss[k - 1], rpm[k - 1], rr[k - 1]}, {time[k], vss[k], rpm[k], rr[k]});
        ms2[k] = r.ms2;
        revs2[k] = r.revs2;
        irr[k] = r.irr;
    }
}

} // namespace

const Producer ratesProducer {inputNames, outputList, produceRates};

} // namespace cvtlog::derived
