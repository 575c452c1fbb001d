#include "DeclarativeUI/ComponentTemplate.h"

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
void ComponentTemplate::Read(const rapidxml::xml_node<>* /*templates*/, SShared& /*shared*/, UIBuilder& /*builder*/)
{
}
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
