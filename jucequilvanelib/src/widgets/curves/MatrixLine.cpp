#include "widgets/curves/MatrixLine.h"

#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"
#include "CLog.h"
#include "xml_tools.h"

#include <cstdlib>

namespace Quilvane::JuceQuilvaneLib
{
MatrixLine::MatrixLine(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                       unsigned paramId, int columns, std::uint32_t mask)
    : SmartComponent(name), IViewControlled(generator, {paramId}, this, 0), mColumnMask(mask), mColumnCount(columns)
{
    mValue = CurrentValue();
}

std::unique_ptr<DeclarativeUI::SmartComponent>
MatrixLine::Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared)
{
    const std::vector<unsigned> ids = DeclarativeUI::AddMultipleParameterNodes(element, "param", shared);
    if (ids.empty())
        QUILVANE_THROW("MatrixLine " + name + ": needs a parameter.");
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    const std::string path = XMLUtils::GetExpandedAttribute(element, "img-path", shared, {}, style);
    std::string on = path.empty() ? std::string() : path + "On.png";
    std::string off = path.empty() ? std::string() : path + "Off.png";
    on = XMLUtils::GetExpandedAttribute(element, "img-on", shared, on, style);
    off = XMLUtils::GetExpandedAttribute(element, "img-off", shared, off, style);
    int columns = kMostColumns;
    if (const auto* count = element->first_attribute("nb-column"))
        columns = std::atoi(count->value());
    // One column leaves no step between cells; the bit field has 24 bits.
    if (columns < 2 || columns > kMostColumns)
        QUILVANE_THROW("MatrixLine " + name + ": nb-column must be 2 to 24, not " + std::to_string(columns) + ".");
    long mask = 0;
    if (const auto* text = XMLUtils::FindAttributeWithFallback("mask", element, style))
    {
        mask = std::strtol(text->value(), nullptr, 0);
        if (mask == 0)
            CLog::LogParts("description", CLog::kWarning, "unknown mask :", text->value());
    }
    const std::uint32_t kept = ((static_cast<std::uint32_t>(mask) << (24 - columns)) & 0xFFFFFFu) >> (24 - columns);
    auto row = std::make_unique<MatrixLine>(name, shared.mParamGenerator, ids.front(), columns, kept);
    if (const auto* toParent = XMLUtils::FindAttributeWithFallback("mouse-to-parent", element, style))
        row->mMouseToParent = xml_tools::ParseBool(toParent->value(), element->name(), "mouse-to-parent");
    row->mReactWhenDisabled = XMLUtils::GetBoolAttribute("react-to-mouse-when-disabled", element, style, shared, false);
    for (const auto& [key, file] : {std::pair<const char*, const std::string&>{"img-on", on}, {"img-off", off}})
        if (!file.empty() && !row->GetImages().SetImageAttribute(key, file))
            QUILVANE_THROW("Can't find image " + file + " for matrixline " + name);
    return row;
}

int MatrixLine::CurrentValue() const
{
    const DeclarativeUI::IParameterController* controller = GetParamController(0);
    return controller != nullptr ? static_cast<int>(controller->GetNormalizedValue()) : 0;
}

int MatrixLine::ColumnAt(int x) const
{
    if (!(mColumnStep > 0.0f))
        return -1;
    return static_cast<int>(static_cast<float>(mCellSize / 4 + x) / mColumnStep);
}

void MatrixLine::UpdateViewFromModel(int /*index*/)
{
    repaint();
}

void MatrixLine::UpdateAfterChildrenLoading()
{
    LayoutChildren();
    if (mMouseToParent)
        if (auto* listener = dynamic_cast<DeclarativeUI::ISmartComponentListener*>(getParentComponent()))
            AddListener(listener);
}

void MatrixLine::LayoutChildren()
{
    mCellSize = getHeight();
    mHalfCell = getHeight() / 2;
    mColumnStep = static_cast<float>(getWidth() - 2 * mHalfCell) / static_cast<float>(mColumnCount - 1);
    repaint();
}

void MatrixLine::PaintBackground(juce::Graphics& g)
{
    const int v = CurrentValue();
    for (int i = 0; i < mColumnCount; ++i)
    {
        if (!HasColumn(i))
            continue;
        const char* key = ((v >> i) & 1) != 0 ? "img-on" : "img-off";
        if (!GetImages().HasImage(key))
            continue;
        const juce::Image image = GetImages().GetKeyImage(key);
        if (image.isNull())
            continue;
        const int x = static_cast<int>(static_cast<float>(i) * mColumnStep);
        const int w = x + mCellSize > getWidth() ? getWidth() - x : mCellSize;
        g.drawImage(image, juce::Rectangle<int>(x, 0, w, mCellSize).toFloat());
    }
}

void MatrixLine::mouseEnter(const juce::MouseEvent& event)
{
    if (mMouseToParent)
        SmartComponent::mouseEnter(event);
}

void MatrixLine::mouseExit(const juce::MouseEvent& event)
{
    if (mMouseToParent)
        SmartComponent::mouseExit(event);
}

void MatrixLine::mouseDown(const juce::MouseEvent& event)
{
    for (const juce::Component* c = this; c != nullptr; c = c->getParentComponent())
        if (!c->isEnabled() && !mReactWhenDisabled)
            return;
    const int column = ColumnAt(event.getPosition().x);
    if (HasColumn(column))
    {
        mValue = (1 << column) ^ CurrentValue();
        SetParamValue(0, static_cast<float>(mValue));
    }
    SmartComponent::mouseDown(event);
}
} // namespace Quilvane::JuceQuilvaneLib
