#include "chromaly_shared/gui/sgosc/KeyMapView.h"

#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"

#include <algorithm>
#include <cmath>

namespace Quilvane::JuceQuilvaneLib::ChromalyShared
{
namespace
{
constexpr const char* kKeyboardSource = "chromaly_shared/gui/sgosc/KeyMapKBD";

const rapidxml::xml_node<>* StyleOf(const rapidxml::xml_node<>* element, DeclarativeUI::SShared& shared)
{
    return DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
}
} // namespace

std::string SlotLetter(int slot)
{
    return slot >= 0 && slot < 6 ? std::string(1, char('A' + slot)) : std::string();
}

// ---------------------------------------------------------------- key map view

std::unique_ptr<DeclarativeUI::SmartComponent> KeyMapView::Create(const rapidxml::xml_node<>* element,
                                                                  const std::string& name,
                                                                  DeclarativeUI::ISampleMemory* memory,
                                                                  DeclarativeUI::SShared& shared)
{
    const std::int64_t slot = DeclarativeUI::MultiSampleMemory::RegisterListenerFromXml(element, shared);
    const rapidxml::xml_node<>* style = StyleOf(element, shared);
    const bool split = XMLUtils::GetBoolAttribute("split", element, style, shared, false);
    const int first = XMLUtils::GetIntAttributeMax("first-slot", element, style, shared, 0, 1 << 20);
    return std::make_unique<KeyMapView>(name, dynamic_cast<DeclarativeUI::MultiSampleMemory*>(memory), slot, split,
                                        first);
}

KeyMapView::KeyMapView(const std::string& name, DeclarativeUI::MultiSampleMemory* memory, std::int64_t slot, bool split,
                       std::int64_t firstSlot)
    : SmartComponent(name), Listener(memory, slot), mSplit(split), mFirstSlot(firstSlot)
{
}

void KeyMapView::UpdateAfterChildrenLoading()
{
    for (std::int64_t s = 0; s < 6; ++s)
        OnSampleChanged(mFirstSlot + s);
}

void KeyMapView::OnMemoryDeleted()
{
    for (auto& row : mLoaded)
        row.fill(false);
    repaint();
}

void KeyMapView::OnSampleChanged(std::int64_t slot)
{
    const std::int64_t local = slot - mFirstSlot;
    if (local < 0 || local >= 6)
        return;
    const bool loaded = mMemory != nullptr && !mMemory->IsSlotEmpty(slot) && mMemory->GetSample(slot) != nullptr;
    const std::size_t row = mSplit && local >= 3 ? 1 : 0;
    const std::size_t column = std::size_t(mSplit ? local % 3 : local);
    mLoaded[row][column] = loaded;
    repaint();
}

void KeyMapView::PaintBackground(juce::Graphics& g)
{
    ADrawable& drawable = GetDrawable();
    drawable.PaintStroke(g);
    const int w = getWidth(), h = getHeight();
    const int columns = mSplit ? 3 : 6;
    const int rows = mSplit ? 2 : 1;
    const int colW = w / columns;
    const int rowH = h / rows;
    const float margin = (mSplit ? 0.028f : 0.014f) * float(w);
    const juce::Colour stroke = drawable.GetBorder().GetColour();
    const float lineW = drawable.GetBorder().GetThickness();
    g.setFont(drawable.GetTextPart().GetFont());
    for (int r = 0; r < rows; ++r)
    {
        const int rowY = (rows - 1 - r) * h / rows;
        g.setColour(stroke);
        if (r >= 1)
            g.drawLine(0.0f, float(rowY + rowH), float(w), float(rowY + rowH), lineW);
        const auto& loadedRow = mLoaded[std::size_t(r)];
        const auto first = std::find(loadedRow.begin(), loadedRow.begin() + columns, true) - loadedRow.begin();
        if (first >= columns)
            continue;
        const auto label = [&](int slot, int x) {
            g.setColour(drawable.GetTextPart().GetColour());
            g.drawText(SlotLetter(slot), juce::Rectangle<int>(x, rowY, int(float(colW) - margin), rowH),
                       juce::Justification::centredLeft, true);
        };
        label(int(first) + r * columns, int(margin));
        for (int i = int(first) + 1; i < columns; ++i)
        {
            if (!loadedRow[std::size_t(i)])
                continue;
            g.setColour(stroke);
            g.drawLine(float(i * colW), float(rowY), float(i * colW), float(rowY + rowH), lineW);
            label(i + r * columns, int(float(i * colW) + margin));
        }
    }
}

// ------------------------------------------------------------ key map keyboard

std::unique_ptr<DeclarativeUI::SmartComponent>
KeyMapKBD::Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes declared =
        DeclarativeUI::AddMultipleParameterNodes(element, name, shared, "param");
    const bool split = XMLUtils::GetBoolAttribute("split", element, StyleOf(element, shared), shared, false);
    const unsigned id = declared.mMainParamId == DeclarativeUI::kNoParamId
                            ? DeclarativeUI::IViewControlled::kInvalidParamId
                            : unsigned(declared.mMainParamId);
    return std::make_unique<KeyMapKBD>(name, shared.mParamGenerator, id, split);
}

KeyMapKBD::KeyMapKBD(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, unsigned paramId,
                     bool split)
    : SmartComponent(name), IViewControlled(generator, {paramId}, this, 0), mSplit(split)
{
    const DeclarativeUI::IParameterController* controller = GetParamController(0);
    if (controller == nullptr || controller->GetNbDiscreteValues() < 1)
        throw CException("KeyMapKBD : param must be discrete.", kKeyboardSource, __LINE__);
}

void KeyMapKBD::UpdateAfterChildrenLoading()
{
    UpdateViewFromModel(0);
}

void KeyMapKBD::UpdateViewFromModel(int)
{
    const DeclarativeUI::IParameterController* controller = GetParamController(0);
    const int v = controller != nullptr ? controller->GetDiscreteIndex() : 0;
    // A range that would pass octave 10 starts at C-2.
    mFirstOctaveLabel = v >= 0 && v <= 10 - GetOctaves() ? v - 2 : -2;
    repaint();
}

void KeyMapKBD::PaintBackground(juce::Graphics& g)
{
    ADrawable& drawable = GetDrawable();
    const int octaves = GetOctaves();
    const int keys = 12 * octaves;
    const float w = float(getWidth()), h = float(getHeight());
    const float lineW = drawable.GetBorder().GetThickness();
    const float keyW = (w - float(octaves + 1) * lineW) / float(keys);
    const juce::Colour stroke = drawable.GetBorder().GetColour();
    g.setFont(drawable.GetTextPart().GetFont());
    const auto label = [&](int octave, float x) {
        g.setColour(drawable.GetTextPart().GetColour());
        g.drawSingleLineText("C" + std::to_string(octave), int(x), int(0.75f * h), juce::Justification::left);
    };
    int octave = mFirstOctaveLabel;
    label(octave, keyW + lineW);
    float x = lineW;
    g.setColour(stroke);
    for (int i = 1; i < keys; ++i)
    {
        x += keyW;
        if (i % 12 == 0)
        {
            g.setColour(stroke);
            g.fillRect(juce::Rectangle<float>(x, 0.1f * h, lineW, 0.65f * h));
            x += lineW;
            label(++octave, x + keyW);
        }
        switch (i % 12)
        {
        case 1:
        case 3:
        case 6:
        case 8:
        case 10:
            g.setColour(stroke);
            g.fillRect(juce::Rectangle<float>(x, 0.23f * h, keyW, 0.2f * h));
            break;
        default:
            break;
        }
    }
    drawable.PaintStroke(g);
}

void KeyMapKBD::mouseDown(const juce::MouseEvent& event)
{
    mLastMouse = event.getPosition();
    mDrag.Down(event);
}

void KeyMapKBD::mouseDrag(const juce::MouseEvent& event)
{
    const int colW = getWidth() / GetOctaves();
    if (colW <= 0)
        return;
    const int d = (event.getPosition().x - mLastMouse.x) / colW;
    if (d == 0)
        return;
    const DeclarativeUI::IParameterController* controller = GetParamController(0);
    if (controller == nullptr)
        return;
    const int n = controller->GetNbDiscreteValues();
    const int v = controller->GetDiscreteIndex();
    const int target = std::clamp(v + d, 0, std::max(0, n - 1));
    mDrag.SetTo(*this, 0, n <= 1 ? 0.0f : float(target) / float(n - 1));
    mLastMouse = event.getPosition();
}

void KeyMapKBD::mouseUp(const juce::MouseEvent& event)
{
    mDrag.Up(event);
}
} // namespace Quilvane::JuceQuilvaneLib::ChromalyShared
