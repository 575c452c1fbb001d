#pragma once
// The instrument framework's builder: the plug-in's builder with the
// framework's own widgets.

#include "VST3/DadarUIBuilder.h"

#include <string>

namespace Quilvane::JuceQuilvaneLib::Vornak
{
/** The framework's background component ("vornak-bg"). */
class VornakBg : public DeclarativeUI::SmartComponent
{
public:
    using SmartComponent::SmartComponent;
};

class VornakUIBuilder : public WrapperLib::DadarUIBuilder
{
public:
    using DadarUIBuilder::DadarUIBuilder;
    ~VornakUIBuilder() override;

    /** The framework's widgets (owned by the caller): its background for
        "vornak-bg"; null for other tags. Every element needs a "title". */
    DeclarativeUI::SmartComponent* CreateProductWidget(const Node* element, const std::string& name,
                                                       bool& buildChildren) override;
};
} // namespace Quilvane::JuceQuilvaneLib::Vornak
