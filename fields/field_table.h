#pragma once

#include "fields/field_id.h"

#include <array>
#include <string_view>

namespace potential::fields {

// How a field's text is exchanged: the DataExchange step that takes it.
enum class FieldKind { Real, Text, Unsigned };

struct FieldEntry {
    FieldId id;
    std::string_view name;   // as the dialog labels it: "MaxIter"
    std::string_view option; // the command line's name, without dashes: "maxiter"
    FieldKind kind;
    std::string_view defaultText; // what the field shows when the dialog opens
    std::string_view description; // one line for potential-render's help
    // The field's number in a request's key, and so in the server's entity
    // tags; fixed so that the tags a browser holds stay valid.
    int keyNumber;
};

// Every field, in the order of the exchange list. The command line's field
// options and their help, the texts a picture records, the server's query
// names, its keys and shortest texts, and how a sequence moves the field are
// made from it. A new field is a FieldId and a row here, its member and step
// in ExchangeParameters, and in the dialog its edit and label, control ID
// and row in ui/field_controls.h. Tests hold those, the manual page, the
// fuzz dictionary and the page's list (web/fields.js) to this table. The
// fuzzers' reference walk spells the fields out on its own, so it takes the
// new field too.
inline constexpr auto FieldTable = std::to_array<FieldEntry>({
    {FieldId::Top, "Top", "top", FieldKind::Real, "2.1", "top edge of the plane", 1001},
    {FieldId::Left, "Left", "left", FieldKind::Real, "-2.1", "left edge", 1000},
    {FieldId::Right, "Right", "right", FieldKind::Real, "2.1", "right edge", 1002},
    {FieldId::Bottom, "Bottom", "bottom", FieldKind::Real, "-2.1", "bottom edge", 1003},
    {FieldId::Zr, "Zr", "zr", FieldKind::Text, "0", "real part of the start", 1008},
    {FieldId::Zi, "Zi", "zi", FieldKind::Text, "0", "imaginary part of the start", 1009},
    {FieldId::Cr, "Cr", "cr", FieldKind::Text, "r", "real part of the constant", 1004},
    {FieldId::Ci, "Ci", "ci", FieldKind::Text, "i", "imaginary part of the constant", 1005},
    {FieldId::Radius, "Radius", "radius", FieldKind::Real, "1000", "escape radius", 1010},
    {FieldId::MaxIter, "MaxIter", "maxiter", FieldKind::Unsigned, "96", "iteration limit", 1011},
    {FieldId::Intensity, "Intensity", "intensity", FieldKind::Real, "200", "shading intensity", 1013},
});

static_assert(FieldTable.size() == FieldCount, "one row per field");

constexpr bool RowsFollowTheFieldOrder()
{
    for (std::size_t i = 0; i < FieldTable.size(); ++i) {
        if (FieldIndex(FieldTable[i].id) != i)
            return false;
    }
    return true;
}
static_assert(RowsFollowTheFieldOrder(), "row i is the field FieldId(i)");

// The entry of a field.
constexpr const FieldEntry& FieldOf(FieldId field)
{
    return FieldTable[FieldIndex(field)];
}

// The entry whose option is `option` (without dashes), or null.
constexpr const FieldEntry* FindFieldByOption(std::string_view option)
{
    for (const FieldEntry& field : FieldTable) {
        if (field.option == option)
            return &field;
    }
    return nullptr;
}

} // namespace potential::fields
