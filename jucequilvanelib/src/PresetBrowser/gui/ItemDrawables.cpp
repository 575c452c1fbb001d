#include "PresetBrowser/gui/ItemDrawables.h"

#include "DeclarativeUI/UIBuilderUtils.h"
#include "graphics/ADrawable.h"
#include "graphics/DrawableImage.h"
#include "graphics/StrokeDrawable.h"

#include "CException.h"

namespace Quilvane::JuceQuilvaneLib
{
DrawableList ReadGraphicsDrawables(const rapidxml::xml_node<>* element, const DeclarativeUI::SShared& shared,
                                   juce::Rectangle<float> area, const std::string& componentName)
{
    DrawableList drawables;
    const rapidxml::xml_node<>* graphics = element != nullptr ? element->first_node("graphics") : nullptr;
    if (graphics == nullptr)
        return drawables;
    for (const rapidxml::xml_node<>* child = graphics->first_node(); child != nullptr; child = child->next_sibling())
    {
        const std::string tag(child->name(), child->name_size());
        const rapidxml::xml_attribute<>* title = child->first_attribute("title");
        std::string name = title != nullptr ? std::string(title->value(), title->value_size()) : std::string();
        std::unique_ptr<IDrawable> drawable;
        if (tag == "drawable")
            drawable = std::make_unique<ADrawable>(std::move(name));
        else if (tag == "line")
            drawable = std::make_unique<DrawableLine>(std::move(name));
        else if (tag == "drawable-image")
            drawable = std::make_unique<DrawableImage>(std::move(name));
        else
            throw CException("Unknown drawable type : " + tag + " for drawable " + componentName,
                             "GetSmartComponentAttribute", __LINE__);
        const rapidxml::xml_node<>* style =
            DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, child->first_attribute("predefined-style"));
        drawable->SetArea(area);
        drawable->InitFromXML(child, style, shared, "", true);
        drawables.push_back(std::move(drawable));
    }
    return drawables;
}

std::unique_ptr<IDrawable> CopyDrawable(const IDrawable& drawable)
{
    // Most derived first: an image and a line are drawables of their own kinds.
    if (const auto* image = dynamic_cast<const DrawableImage*>(&drawable))
        return std::make_unique<DrawableImage>(*image);
    if (const auto* line = dynamic_cast<const DrawableLine*>(&drawable))
        return std::make_unique<DrawableLine>(*line);
    if (const auto* composite = dynamic_cast<const ADrawable*>(&drawable))
        return std::make_unique<ADrawable>(*composite);
    throw CException("Can't copy drawable " + drawable.GetName() + ": Unknown drawable type.", "CopyDrawable",
                     __LINE__);
}
} // namespace Quilvane::JuceQuilvaneLib
