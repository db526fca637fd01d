#pragma once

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
// the first record as well. The outputs come sized, their values unset.
using ProduceFunction = void (*)(std::span<const std::span<const double>> inputs,
                                 std::span<const std::span<double>> outputs);

struct Producer
{
    // The channels read, by name: the fixed ones, the log's other members, the outputs of
    // producers registered earlier, and "TIME", the records' TIME as logged.
    std::span<const std::string_view> inputs;
    std::span<const Output> outputs;
    ProduceFunction produce;
};

} // namespace cvtlog::derived
