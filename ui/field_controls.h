#pragma once

#include "fields/field_id.h"
#include "ui/control_ids.h"

#include <array>
#include <optional>

namespace potential::ui {

struct FieldControl {
    fields::FieldId field;
    int controlId;
};

// The one place where a field meets its edit in the dialog template.
inline constexpr auto FieldControls = std::to_array<FieldControl>({
    {fields::FieldId::Top, IDC_TOP},
    {fields::FieldId::Left, IDC_LEFT},
    {fields::FieldId::Right, IDC_RIGHT},
    {fields::FieldId::Bottom, IDC_BOTTOM},
    {fields::FieldId::Zr, IDC_ZR},
    {fields::FieldId::Zi, IDC_ZI},
    {fields::FieldId::Cr, IDC_CR},
    {fields::FieldId::Ci, IDC_CI},
    {fields::FieldId::Radius, IDC_RADIUS},
    {fields::FieldId::MaxIter, IDC_MAXITER},
    {fields::FieldId::Intensity, IDC_INTENSITY},
});

static_assert(FieldControls.size() == fields::FieldCount, "one edit per field");

// The control ID of a field's edit.
constexpr int ControlOf(fields::FieldId field)
{
    for (const FieldControl& entry : FieldControls) {
        if (entry.field == field)
            return entry.controlId;
    }
    return 0;
}

// The field a control edits, or nothing for a control that is no field's.
constexpr std::optional<fields::FieldId> FieldOfControl(int controlId)
{
    for (const FieldControl& entry : FieldControls) {
        if (entry.controlId == controlId)
            return entry.field;
    }
    return std::nullopt;
}

} // namespace potential::ui
