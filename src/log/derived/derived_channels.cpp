#include "log/derived/derived_channels.h"

#include "log/channels.h"
#include "log/derived/rates_producer.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace cvtlog::derived {
namespace {

// The registration list.
constexpr std::array<const Producer *, 1> registered = {&ratesProducer};

std::optional<std::span<const double>> findInput(const LogSeries &series, std::span<const double> time,
                                                 std::string_view name)
{
    if (name == "TIME")
        return time;
    if (const int index = channelIndex(name); index >= 0)
        return std::span<const double>(series.*channels[std::size_t(index)].series);
    if (const SeriesColumn *column = findExtra(series, name))
        return std::span<const double>(column->values);
    return std::nullopt;
}

// A producer over the whole range: a long log in parts side by side on the cores (the
// read's own threads are done by now), a short one, or where no thread can be had, here.
void produceInParts(const Producer &producer, std::span<const std::span<const double>> inputs,
                    std::span<const std::span<double>> outputs, std::size_t size)
{
    constexpr std::size_t smallestPart = std::size_t(1) << 16;
    const std::size_t parts = std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()),
                                                    std::max<std::size_t>(1, size / smallestPart));
    std::vector<std::thread> helpers;
    std::size_t done = 0; // parts handed to helpers
    try {
        for (std::size_t part = 1; part < parts; ++part) {
            helpers.emplace_back(producer.produce, inputs, outputs, size * part / parts, size * (part + 1) / parts);
            done = part;
        }
    } catch (const std::system_error &) {
    }
    // This thread takes the first part and any a helper could not.
    producer.produce(inputs, outputs, 0, size / parts);
    if (done + 1 < parts)
        producer.produce(inputs, outputs, size * (done + 1) / parts, size);
    for (std::thread &helper : helpers)
        helper.join();
}

} // namespace

std::span<const Producer *const> producers()
{
    return registered;
}

bool isDerivedName(std::string_view name)
{
    for (const Producer *producer : registered) {
        for (const Output &output : producer->outputs) {
            if (output.name == name)
                return true;
        }
    }
    return false;
}

void deriveChannels(LogSeries &series, std::span<const double> time)
{
    const std::size_t size = time.size();
    for (const Producer *producer : registered) {
        std::vector<std::span<const double>> inputs;
        for (const std::string_view name : producer->inputs) {
            const std::optional<std::span<const double>> input = findInput(series, time, name);
            if (!input || input->size() != size)
                break;
            inputs.push_back(*input);
        }
        if (inputs.size() != producer->inputs.size())
            continue;
        // Every output's room: a fixed channel's field, or a further channel. The inputs
        // stay valid: a column moved as extra grows keeps its values where they are.
        std::vector<std::ptrdiff_t> further; // the further channel of each output, or -1
        for (const Output &output : producer->outputs) {
            if (channelIndex(output.name) >= 0) {
                further.push_back(-1);
                continue;
            }
            further.push_back(std::ptrdiff_t(series.extra.size()));
            series.extra.push_back({std::string(output.name), SeriesColumn::Derived, std::string(output.unit),
                                    output.decimals, {}});
        }
        std::vector<std::span<double>> outputs;
        for (std::size_t j = 0; j < further.size(); ++j) {
            std::vector<double> &values = further[j] < 0
                                              ? series.*channels[std::size_t(channelIndex(producer->outputs[j].name))].series
                                              : series.extra[std::size_t(further[j])].values;
            values.resize(size);
            outputs.emplace_back(values);
        }
        produceInParts(*producer, inputs, outputs, size);
    }
}

} // namespace cvtlog::derived
