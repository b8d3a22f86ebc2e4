#include "ui/dialog_template.h"
#include "fields/field_table.h"
#include "ui/field_controls.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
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
        const std::optional<fields::FieldId> field = FieldOfControl(control.id);
        ASSERT_TRUE(field) << "edit " << control.id;
        ASSERT_LT(i + 1, DialogControls.size());
        EXPECT_EQ(DialogControls[i + 1].kind, ControlKind::Label);
        EXPECT_EQ(LabelName(DialogControls[i + 1].text), fields::FieldOf(*field).name);
    }
    EXPECT_EQ(edits, fields::FieldTable.size());
}

// Every field has one edit and every field's edit one field, both ways.
TEST(FieldControls, MapFieldsAndTheirEditsOneToOne)
{
    std::set<int> controls;
    for (const fields::FieldEntry& field : fields::FieldTable) {
        const int control = ControlOf(field.id);
        EXPECT_TRUE(controls.insert(control).second) << field.name;
        EXPECT_EQ(FieldOfControl(control), field.id) << field.name;
    }
    EXPECT_EQ(controls.size(), fields::FieldCount);
    for (const int other : {IDOK, IDCANCEL, IDC_CANVAS, 0})
        EXPECT_FALSE(FieldOfControl(other)) << other;
}

} // namespace
} // namespace potential::ui
