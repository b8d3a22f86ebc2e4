#pragma once

#include <cstddef>

namespace potential::fields {

// The fields of a view, in the order of the exchange list. Outside the
// dialog a field is named by this; the dialog maps it to its control IDs.
enum class FieldId { Top, Left, Right, Bottom, Zr, Zi, Cr, Ci, Radius, MaxIter, Intensity };

inline constexpr std::size_t FieldCount = static_cast<std::size_t>(FieldId::Intensity) + 1;

constexpr std::size_t FieldIndex(FieldId field)
{
    return static_cast<std::size_t>(field);
}

} // namespace potential::fields
