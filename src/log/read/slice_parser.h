#pragma once

#include "log/json_syntax.h"
#include "log/read/slice.h"

#include <QString>

#include <simdjson.h>

#include <cstddef>

namespace cvtlog::reader {

// Parses slices, one at a time, with a parser of its own: one per thread.
class SliceParser
{
public:
    explicit SliceParser(std::size_t capacity) : m_capacity(capacity) {}

    // Reads the slice's records into its values, or finds what fails it: the first fault
    // in the slice, a fault of syntax at the cut (the cut lies inside a record, and the
    // slice must run on: Longer).
    void process(Slice &slice);

private:
    bool parseList(Slice &slice, std::size_t length);
    bool parseRepairing(Slice &slice, std::size_t length);
    void resolve(Slice &slice);
    void failFromParser(Slice &slice);
    bool parseFailed(simdjson::error_code code);

    simdjson::ondemand::parser m_parser;
    std::size_t m_capacity;
    JsonSyntaxChecker m_checker;

    // What failed the last parse.
    QString m_error; // what is wrong with a record's content, after "record N"
    std::size_t m_errorRecord = 0;
    simdjson::error_code m_jsonError = simdjson::SUCCESS; // or why the slice is not JSON
};

} // namespace cvtlog::reader
