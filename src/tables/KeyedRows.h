#pragma once

#include <cstddef>

namespace orvanta::tables {

// Lookups in the small constant tables that pair an enumerator with its key and data.

// The row whose field holds the value; null when none does.
template <class Row, std::size_t N, class Value>
const Row* FindRow(const Row (&rows)[N], Value Row::*field, const Value& value)
{
    for (const Row& r : rows)
        if (r.*field == value) return &r;
    return nullptr;
}

// The row of an enumerator, which every table lists; the first row should one be missing.
template <class Row, std::size_t N, class Value>
const Row& RowOf(const Row (&rows)[N], Value Row::*field, const Value& value)
{
    const Row* r = FindRow(rows, field, value);
    return r ? *r : rows[0];
}

}  // namespace orvanta::tables
