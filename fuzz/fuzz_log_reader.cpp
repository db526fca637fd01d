// libFuzzer entry point: any bytes given to the log reader must give series or an error,
// never a crash, a hang, a leak or undefined behaviour; and reading in small slices (the
// path large logs take) must give exactly what reading whole gives.
#include "log/log_reader.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

std::array<const std::vector<double> *, 11> channels(const cvtlog::LogSeries &s)
{
    return {&s.x, &s.data_VSS, &s.data_RPM, &s.data_RR, &s.data_TPS, &s.data_ALPHA,
            &s.data_VBAT, &s.data_ms2, &s.data_revs2, &s.data_irr, &s.WHITEforLabel};
}

// What a reader hands out keeps the series' shape: every series has N + 1 elements on the
// grid k * 0.1, and an error goes with no series.
void checkShape(const cvtlog::LogReadResult &result)
{
    if (!result.series) {
        if (result.error.isEmpty())
            std::abort();
        return;
    }
    const cvtlog::LogSeries &s = *result.series;
    const std::size_t n = s.x.size();
    if (n < 2 || !result.error.isEmpty())
        std::abort();
    for (const std::vector<double> *channel : channels(s)) {
        if (channel->size() != n)
            std::abort();
    }
    for (std::size_t k = 0; k < n; ++k) {
        if (s.x[k] != double(k) * 0.1 || s.WHITEforLabel[k] != 0.0)
            std::abort();
    }
}

void checkSame(const cvtlog::LogReadResult &a, const cvtlog::LogReadResult &b)
{
    if (a.error != b.error || bool(a.series) != bool(b.series))
        std::abort();
    if (!a.series)
        return;
    // Bit for bit: the same text gives the same doubles, NaNs included.
    const auto x = channels(*a.series);
    const auto y = channels(*b.series);
    for (std::size_t c = 0; c < x.size(); ++c) {
        if (x[c]->size() != y[c]->size()
            || (!x[c]->empty() && std::memcmp(x[c]->data(), y[c]->data(), x[c]->size() * sizeof(double)) != 0))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view json(reinterpret_cast<const char *>(data), size);
    const cvtlog::LogReadResult whole = cvtlog::read_log_json(json);
    checkShape(whole);
    // Slices of 1 byte (one record each) and of a size that follows the input's length,
    // so that the fuzzer moves the cuts around by growing and shrinking the input.
    for (const std::size_t slice : {std::size_t(1), std::size_t(2 + size % 61)}) {
        const cvtlog::LogReadResult sliced = cvtlog::read_log_json(json, slice);
        checkShape(sliced);
        checkSame(whole, sliced);
    }
    return 0;
}
