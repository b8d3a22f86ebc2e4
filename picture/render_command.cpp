/*
 * Joins the shared name constants with what the field table and the version macro supply; an
 * unknown control gives an empty name.
 */
#include "picture/render_command.h"

#include "ui/form/field_table.h"

namespace potential::picture {

std::string FieldOptionName(int controlId)
{
    const form::FieldEntry* field = form::FindField(controlId);
    return field ? std::string(FieldOptionPrefix) + std::string(field->option) : std::string();
}

std::string VersionLine()
{
    return std::string(RenderProgramName) + " " + POTENTIAL_VERSION;
}

} // namespace potential::picture
