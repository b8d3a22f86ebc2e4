#include "picture/render_command.h"

namespace potential::picture {

std::string VersionLine()
{
    return std::string(RenderProgramName) + " " + POTENTIAL_VERSION;
}

} // namespace potential::picture
