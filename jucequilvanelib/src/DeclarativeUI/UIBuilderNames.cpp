#include "DeclarativeUI/UIBuilder.h"

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
const std::string kRootViewName = "View Component";
const std::string kSkinsFolder = "gui_xml/skins/";
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
