/*
 * Walks the control table in order and checks that each edit has an entry in the field table and
 * is directly followed by the label that carries its name.
 */
#include "ui/dialog_template.h"
#include "ui/form/field_table.h"

#include <gtest/gtest.h>

#include <string>

namespace potential::ui {
namespace {

// "&Top:" names the field Top.
std::string LabelName(std::string_view label)
{
    std::string name;
    for (char c : label) {
        if (c != '&')
            name += c;
    }
    if (!name.empty() && name.back() == ':')
        name.pop_back();
    return name;
}

TEST(DialogTemplate, EveryEditIsATableFieldLabelledWithItsName)
{
    std::size_t edits = 0;
    for (std::size_t i = 0; i < DialogControls.size(); ++i) {
        const ControlTemplate& control = DialogControls[i];
        if (control.kind != ControlKind::Edit)
            continue;
        ++edits;
        const form::FieldEntry* field = form::FindField(control.id);
        ASSERT_NE(field, nullptr) << "edit " << control.id;
        // Guards the look at i + 1 below, should an edit be the last control.
        ASSERT_LT(i + 1, DialogControls.size());
        EXPECT_EQ(DialogControls[i + 1].kind, ControlKind::Label);
        EXPECT_EQ(LabelName(DialogControls[i + 1].text), field->name);
    }
    // Catches the other direction: a field that has no edit.
    EXPECT_EQ(edits, form::FieldTable.size());
}

} // namespace
} // namespace potential::ui
