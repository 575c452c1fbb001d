#include "MultiColumnBrowser/MCBSeparator.h"

#include "CLog.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "graphics/Gradient.h"
#include "xml_tools.h"

#include <cmath>

namespace Quilvane::JuceQuilvaneLib
{
MCBSeparator::MCBSeparator(const std::string& name, DeclarativeUI::SShared* shared)
    : DeclarativeUI::SmartComponent(name), mShared(shared)
{
}

MCBSeparator::~MCBSeparator() = default;

std::unique_ptr<DeclarativeUI::SmartComponent> MCBSeparator::CreateFromXML(const rapidxml::xml_node<>* element,
                                                                           const std::string& name,
                                                                           DeclarativeUI::SShared& shared)
{
    auto separator = std::make_unique<MCBSeparator>(name, &shared);
    separator->ReadAttributes(element);
    return separator;
}

void MCBSeparator::ReadAttributes(const rapidxml::xml_node<>* element)
{
    if (mShared != nullptr)
        mListNames = DeclarativeUI::UIBuilderUtils::GetAttributeList(*mShared, "list-names", element, nullptr, ";");
    if (mListNames.empty())
        CLog::LogParts("GUI", CLog::kDebug, "Mandatory attribute ", "list-names",
                       " not found or is empty for component : ", getName().toStdString());
    const auto* vertical = ::XMLUtils::FindAttributeWithFallback("is-vertical", element, nullptr);
    mIsVertical = vertical != nullptr && xml_tools::ParseBool(vertical->value(), element->name(), "is-vertical");
}

juce::Rectangle<int> MCBSeparator::ComputeBounds(float scale, juce::Rectangle<int> model, bool vertical,
                                                 std::size_t index, std::size_t perRow, float itemHeight,
                                                 float itemWidth)
{
    float x = std::floor(scale * static_cast<float>(model.getX()));
    float y = std::floor(scale * static_cast<float>(model.getY()));
    const float w = std::floor(scale * static_cast<float>(model.getWidth()));
    const float h = std::floor(scale * static_cast<float>(model.getHeight()));
    const std::size_t c = perRow == kNone ? 0 : perRow;
    if (c >= 2)
    {
        const std::size_t n = index + 1;
        if (vertical)
        {
            // Between entries `index` and `index + 1`, in the row of entry `index`.
            x = (x + itemWidth) * static_cast<float>(n % c);
            y += static_cast<float>(index / c) * itemHeight;
        }
        else
            y = (y + itemHeight) * static_cast<float>(n / c);
    }
    else if (c == 1)
    {
        const float i = static_cast<float>(index);
        y = (i + 1.0f) * itemHeight + i * h;
    }
    return {static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h)};
}

void MCBSeparator::CopyLookFromModel(const MCBSeparator& model, std::size_t index, std::size_t perRow, float itemHeight,
                                     float itemWidth)
{
    mIsVertical = model.mIsVertical;
    // The model's look, resolved through its parent drawables, becomes the separator's own.
    const ADrawable& from = model.GetDrawable();
    ADrawable& to = GetDrawable();
    to.SetBorderSides(from.GetBorderSides());
    to.GetForeground().SetColour(from.GetForeground().GetColour());
    const std::string& image = model.GetImages().GetImagePath("bg-image");
    if (image != DeclarativeUI::ComponentImages::kNoImage)
        GetImages().SetImageAttribute("bg-image", image); // the image lookup reports a missing file
    to.GetTextPart().SetEllipsize(from.GetTextPart().GetEllipsize());
    to.SetFont(from.GetTextPart().GetFont(), false);
    to.SetTextColour(from.GetTextPart().GetColour());
    const Gradient& gradient = from.GetForeground().GetGradient();
    if (!to.GetForeground().HasOwnGradient() || !(to.GetForeground().GetGradient() == gradient))
        to.GetForeground().SetGradient(gradient);
    to.SetBackgroundColour(from.GetBackground().GetColour());
    const std::string name = model.getName().toStdString();
    setName(index == kNone ? name : name + "_" + std::to_string(index));
    PlaceFromModel(model, perRow, itemHeight, itemWidth);
}

void MCBSeparator::PlaceFromModel(const MCBSeparator& model, std::size_t perRow, float itemHeight, float itemWidth)
{
    setBounds(ComputeBounds(GetRenderScale(), model.getBounds(), model.mIsVertical, mSeparatorIndex, perRow, itemHeight,
                            itemWidth));
    repaint();
}
} // namespace Quilvane::JuceQuilvaneLib
