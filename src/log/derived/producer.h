#pragma once

#include <cstddef>
#include <span>
#include <string_view>

// A derived channel's maker: it reads channels by name and fills the channels it makes.
namespace cvtlog::derived {

struct Output
{
    std::string_view name; // unique among all channels; a member of this name is not read as a channel
    std::string_view unit;
    int decimals; // readout rounding
};

// Every input and output has the channels' layout: N + 1 values, element 0 standing for
// the first record as well. The outputs come sized; a call fills their elements begin to
// end (not included) and may read any input element. Calls on parts of the range may run
// at once on several threads, so a call writes nothing outside its part.
using ProduceFunction = void (*)(std::span<const std::span<const double>> inputs,
                                 std::span<const std::span<double>> outputs, std::size_t begin, std::size_t end);

struct Producer
{
    // The channels read, by name: the fixed ones, the log's other members, the outputs of
    // producers registered earlier, and "TIME", the records' TIME as logged.
    std::span<const std::string_view> inputs;
    std::span<const Output> outputs;
    ProduceFunction produce;
};

} // namespace cvtlog::derived
