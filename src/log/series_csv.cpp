/*
 * Writes the header and the rows into one string, which goes to the callback whenever it has
 * outgrown a piece and once more at the end. The header loop also collects the pointers to the
 * channels' values, so the rows follow the header's order by construction.
 */
#include "log/series_csv.h"

#include "log/channels.h"
#include "log/number_text.h"

#include <string>
#include <vector>

namespace cvtlog {

bool writeSeriesCsv(const LogSeries &series, std::size_t first, std::size_t last,
                    const std::function<bool(std::string_view)> &write, std::span<const CsvColumn> more)
{
    constexpr std::size_t pieceSize = std::size_t(1) << 20;
    std::vector<const std::vector<double> *> columns;
    std::string out;
    for (const SeriesChannel &channel : seriesChannels) {
        // The time column is written from the sample's number below.
        if (channel.kind == SeriesChannel::Label || channel.kind == SeriesChannel::Time)
            continue;
        // columns is empty only at the first channel kept, which therefore brings the time heading
        // with it.
        out += columns.empty() ? "time," : ",";
        out.append(channel.name);
        columns.push_back(&(series.*channel.values));
    }
    for (const CsvColumn &column : more) {
        out += ',';
        out.append(column.name);
    }
    out += '\n';
    // With first > last only the header is written.
    for (std::size_t k = first; k <= last; ++k) {
        appendTenthsText(out, static_cast<long long>(k));
        for (const std::vector<double> *column : columns) {
            out += ',';
            appendShortestText(out, (*column)[k]);
        }
        for (const CsvColumn &column : more) {
            out += ',';
            appendShortestText(out, column.values[k]);
        }
        out += '\n';
        // Tested after a whole row, so a piece always ends at a line's end.
        if (out.size() > pieceSize) {
            if (!write(out))
                return false;
            out.clear();
        }
    }
    // An empty piece where the last row has just been handed over.
    return write(out);
}

} // namespace cvtlog
