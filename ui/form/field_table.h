#pragma once

#include "ui/form/control_ids.h"

#include <array>
#include <string_view>

namespace potential::form {

// How a field's text is exchanged: the DataExchange step that takes it.
enum class FieldKind { Real, Text, Unsigned };

struct FieldEntry {
    int controlId;
    std::string_view name;        // as the dialog labels it: "MaxIter"
    std::string_view option;      // the command line's name, without dashes: "maxiter"
    FieldKind kind;
    std::string_view defaultText; // what the field shows when the dialog opens
    std::string_view description; // one line for potential-render's help
};

// Every field, in the order of the exchange list. The command line's field
// options and their help are made from it. A new field is a row here, its
// member and step in ExchangeParameters and its edit and label in the dialog
// template; tests hold those, the manual page and the fuzz dictionary to this
// table. The fuzzers' reference walk spells the fields out on its own, so it
// takes the new field too.
inline constexpr auto FieldTable = std::to_array<FieldEntry>({
    {IDC_TOP, "Top", "top", FieldKind::Real, "2.1", "top edge of the plane"},
    {IDC_LEFT, "Left", "left", FieldKind::Real, "-2.1", "left edge"},
    {IDC_RIGHT, "Right", "right", FieldKind::Real, "2.1", "right edge"},
    {IDC_BOTTOM, "Bottom", "bottom", FieldKind::Real, "-2.1", "bottom edge"},
    {IDC_ZR, "Zr", "zr", FieldKind::Text, "0", "real part of the start"},
    {IDC_ZI, "Zi", "zi", FieldKind::Text, "0", "imaginary part of the start"},
    {IDC_CR, "Cr", "cr", FieldKind::Text, "r", "real part of the constant"},
    {IDC_CI, "Ci", "ci", FieldKind::Text, "i", "imaginary part of the constant"},
    {IDC_RADIUS, "Radius", "radius", FieldKind::Real, "1000", "escape radius"},
    {IDC_MAXITER, "MaxIter", "maxiter", FieldKind::Unsigned, "96", "iteration limit"},
    {IDC_INTENSITY, "Intensity", "intensity", FieldKind::Real, "200", "shading intensity"},
});

// The entry of a control, or null.
constexpr const FieldEntry* FindField(int controlId)
{
    for (const FieldEntry& field : FieldTable) {
        if (field.controlId == controlId)
            return &field;
    }
    return nullptr;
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

} // namespace potential::form
