#include "controller/VornakUIBuilder.h"

#include "XMLUtils.h"

#include <string_view>

namespace Quilvane::JuceQuilvaneLib::Vornak
{
VornakUIBuilder::~VornakUIBuilder() = default;

DeclarativeUI::SmartComponent* VornakUIBuilder::CreateProductWidget(const Node* element, const std::string& name,
                                                                    bool& buildChildren)
{
    buildChildren = true;
    const Attribute* title = element->first_attribute("title");
    XMLUtils::RequireAttribute(title, "vornak/src/controller/VornakUIBuilder", 125, "title");
    mShared.Substitute(std::string(title->value(), title->value_size()));
    if (std::string_view(element->name(), element->name_size()) == "vornak-bg")
        return new VornakBg(name);
    return nullptr;
}
} // namespace Quilvane::JuceQuilvaneLib::Vornak
