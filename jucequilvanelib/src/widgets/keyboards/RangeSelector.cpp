#include "widgets/keyboards/RangeSelector.h"

#include "NumberText.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"
#include "CLog.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace Quilvane::JuceQuilvaneLib
{
namespace ui = DeclarativeUI;

namespace
{
/** How far below the top edge a press still takes a handle. */
constexpr int kRangeSelectorHandleDepth = 10;
} // namespace

RangeSelector::RangeSelector(const std::string& name, ui::IParameterControllerGenerator* generator,
                             const std::vector<unsigned>& paramIds, bool splitStop, bool splitStart)
    : SmartComponent(name), IViewControlled(generator, paramIds, this, 0)
{
    std::size_t next = 2;
    if (splitStop)
        mSplitStop = next++;
    if (splitStart)
        mSplitStart = next;
}

RangeSelector::~RangeSelector()
{
    if (mChild != nullptr)
        mChild->removeMouseListener(this);
}

std::unique_ptr<ui::SmartComponent> RangeSelector::CreateFromXML(const rapidxml::xml_node<>* element,
                                                                 const std::string& name, ui::SShared& shared)
{
    const auto resolve = [&](const char* attribute) {
        const std::string text = XMLUtils::GetExpandedAttribute(element, attribute, shared, "", nullptr);
        const int id = ui::ResolveParamName(shared, name, text);
        if (id < 0)
            QUILVANE_THROW(name + ": parameter " + text + " not found");
        return static_cast<unsigned>(id);
    };
    std::vector<unsigned> ids;
    for (const char* required : {"param-id-start", "param-id-stop"})
    {
        XMLUtils::RequireAttribute(element->first_attribute(required), __FILE__, __LINE__, required);
        ids.push_back(resolve(required));
    }
    const bool splitStop = element->first_attribute("split-param-stop") != nullptr;
    const bool splitStart = element->first_attribute("split-param-start") != nullptr;
    if (splitStop)
        ids.push_back(resolve("split-param-stop"));
    if (splitStart)
        ids.push_back(resolve("split-param-start"));
    auto selector = std::make_unique<RangeSelector>(name, shared.mParamGenerator, ids, splitStop, splitStart);
    // The markers in attribute order: the first given draws the start handle.
    int marker = 0;
    for (const char* attribute : {"selector-img-path1", "selector-img-path2"})
        if (element->first_attribute(attribute) != nullptr)
        {
            const std::string key = "selector-marker-" + std::to_string(++marker);
            selector->GetImages().SetImageAttribute(
                key, XMLUtils::GetExpandedAttribute(element, attribute, shared, "", nullptr));
            selector->mMarkers.push_back(selector->GetImages().HasImage(key) ? selector->GetImages().GetKeyImage(key)
                                                                             : juce::Image());
        }
    const float start = selector->Value(0), stop = selector->Value(1);
    const auto text = [](float value) { return Quilvane::FormatFixed(value); };
    if (start < 0.0f || start > 1.0f)
        QUILVANE_THROW("Param Value should be normalized " + text(start));
    if (stop < start)
        QUILVANE_THROW("Value param " + std::to_string(ids[1]) + " is lower than value param " +
                       std::to_string(ids[0]));
    if (stop > 1.0f)
        QUILVANE_THROW("Param Value should be normalized " + text(stop));
    if (const auto colour = AColour::FindColourAttribute("selector-color", element, nullptr, shared))
        selector->mSelectorColour = *colour;
    return selector;
}

float RangeSelector::Value(std::size_t index) const
{
    const ui::IParameterController* controller = GetParamController(index);
    return controller != nullptr ? controller->GetNormalizedValue() : 0.0f;
}

void RangeSelector::Write(std::size_t index, float value)
{
    SetParamValue(index, value);
    repaint();
}

void RangeSelector::UpdateAfterChildrenLoading()
{
    const std::string name = GetName() + "_Child";
    mChild = dynamic_cast<ui::SmartComponent*>(FindChildQuietly(name, false));
    if (mChild == nullptr)
        QUILVANE_THROW("Midi Zone should have a keyboard child name " + name);
    mChild->addMouseListener(this, true);
}

void RangeSelector::InitAfterAllGUILoaded(ui::SShared& /*shared*/)
{
    mReferenceWidth = std::max(1, getWidth());
}

void RangeSelector::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    mHitWidth = static_cast<float>(getWidth()) * 10.0f / static_cast<float>(mReferenceWidth);
}

int RangeSelector::HandleX(float value) const
{
    if (mChild == nullptr)
        return 0;
    return static_cast<int>(value * static_cast<float>(mChild->getWidth() - 1) + static_cast<float>(mChild->getX()));
}

void RangeSelector::DrawHandle(juce::Graphics& g, int x) const
{
    g.setColour(mSelectorColour);
    juce::Path triangle;
    triangle.addTriangle(static_cast<float>(x - 7), 0.0f, static_cast<float>(x + 7), 0.0f, static_cast<float>(x),
                         static_cast<float>(kRangeSelectorHandleDepth));
    g.fillPath(triangle);
    if (getHeight() > 0)
        g.fillRect(x, 0, 1, getHeight());
}

void RangeSelector::PaintHighlight(juce::Graphics& g)
{
    SmartComponent::PaintHighlight(g);
    if (mChild == nullptr)
        return;
    const int width = getWidth(), height = getHeight();
    const int start = HandleX(Value(0)), stop = HandleX(Value(1));
    g.setColour(juce::Colour(0xFF555555u).withAlpha(static_cast<juce::uint8>(0x80)));
    g.fillRect(0, 0, start, height);
    g.fillRect(stop, 0, width - stop, height);
    const auto marker = [&](std::size_t index, int at, bool ending) {
        if (index >= mMarkers.size())
        {
            DrawHandle(g, at);
            return;
        }
        const juce::Image& image = mMarkers[index];
        if (!image.isValid() || image.getWidth() == 0)
            return;
        const int left = ending ? at - image.getWidth() : at;
        const int x = left < 0 ? 0 : std::min(left, width - image.getWidth());
        g.drawImage(image, x, 0, image.getWidth(), height, 0, 0, image.getWidth(), image.getHeight());
    };
    marker(0, start, false);
    marker(1, stop, true);
}

void RangeSelector::mouseDown(const juce::MouseEvent& event)
{
    mDragging = false;
    if (mChild == nullptr)
        return;
    // A press on a key of the child comes in the key's coordinates.
    const juce::Point<int> at = event.getEventRelativeTo(this).getPosition();
    const auto near = [&](std::size_t index) {
        const float x = Value(index) * static_cast<float>(mChild->getWidth() - 1) + static_cast<float>(mChild->getX());
        return std::abs(static_cast<float>(at.x) - x) < mHitWidth && at.y <= kRangeSelectorHandleDepth;
    };
    if (near(0))
        mDragged = 0;
    else if (near(1))
        mDragged = 1;
    else
        return;
    mDragging = true;
}

void RangeSelector::mouseDrag(const juce::MouseEvent& event)
{
    if (!mDragging || mChild == nullptr)
        return;
    const juce::Point<int> at = event.getEventRelativeTo(this).getPosition();
    const auto value = static_cast<float>(static_cast<double>(at.x - mChild->getX()) /
                                          (static_cast<double>(mChild->getWidth()) - 1.0));
    const float v = std::clamp(value, 0.0f, 1.0f);
    // Handles that cross swap: start never passes stop.
    if (mDragged == 0 && v > Value(1))
        mDragged = 1;
    else if (mDragged == 1 && v < Value(0))
        mDragged = 0;
    std::ostringstream line;
    line << "Drag (" << GetName() << ": val = " << v << " for param " << GetParamIdFromIdx(mDragged);
    CLog::LogParts("gui", CLog::kNotice, line.str());
    Write(mDragged, v);
}

void RangeSelector::mouseUp(const juce::MouseEvent& /*event*/)
{
    mDragging = false;
}

void RangeSelector::UpdateViewFromModel(int index)
{
    const auto entry = static_cast<std::size_t>(index);
    if (mSplitStop && entry == *mSplitStop)
    {
        mDragged = 1;
        Write(1, Value(entry));
    }
    else if (mSplitStart && entry == *mSplitStart)
    {
        mDragged = 0;
        Write(0, Value(entry));
    }
    repaint();
}
} // namespace Quilvane::JuceQuilvaneLib
