#include "widgets/rulers/PianoRuler.h"

#include "DeclarativeUI/SignalType.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "widgets/layout/ZoomableComponent.h"

#include "CException.h"
#include "MidiNoteNames.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace Quilvane::JuceQuilvaneLib
{
PianoRuler::PianoRuler(const std::string& name) : DrawnSmartComponent(name)
{
    setMouseCursor(juce::MouseCursor::DraggingHandCursor);
}

PianoRuler::~PianoRuler() = default;

std::unique_ptr<DeclarativeUI::SmartComponent> PianoRuler::Create(const std::string& name)
{
    return std::make_unique<PianoRuler>(name);
}

juce::String PianoRuler::NoteName(int note)
{
    if (note >= 0 && note < 128)
        return MidiNoteName(note);
    // Past the MIDI range the same rule: the class and octave truncated toward zero.
    static const char* const kNames[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    const int pitchClass = std::abs(note % 12);
    return juce::String(kNames[pitchClass]) + juce::String(note / 12 - 2);
}

void PianoRuler::SetSpecificAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                                       DeclarativeUI::SShared& shared)
{
    constexpr int kIntMax = std::numeric_limits<int>::max();
    mZoomableName = XMLUtils::GetExpandedAttribute(element, "zoomable-comp", shared, "", style);
    mMinimumNote = XMLUtils::GetIntAttributeMax("minimum-midi-note", element, style, shared, mMinimumNote, kIntMax);
    mNoteCount = XMLUtils::GetIntAttributeMax("nb-notes", element, style, shared, mNoteCount, kIntMax);
    mMaxZoom = static_cast<float>(XMLUtils::GetDoubleAttributeMax("max-zoom", element, style, shared, mMaxZoom,
                                                                  std::numeric_limits<float>::max()));
    mBlackKeysColour =
        AColour::FindColourAttribute("black-keys-color", element, style, shared).value_or(juce::Colour(0xff000000));
    mWhiteKeysColour =
        AColour::FindColourAttribute("white-keys-color", element, style, shared).value_or(juce::Colour(0xffffffff));
}

void PianoRuler::InitAfterAllGUILoaded(DeclarativeUI::SShared& shared)
{
    DeclarativeUI::SmartComponent* found = DeclarativeUI::GetRequiredComponent(shared, mZoomableName, GetName(), "");
    auto* zoomable = dynamic_cast<ZoomableComponent*>(found);
    if (zoomable == nullptr)
        QUILVANE_THROW("Mandatory component " + mZoomableName + " has wrong type.");
    mZoomable = zoomable;
}

bool PianoRuler::RegisterSlotImpl(const std::string& name)
{
    if (name != "SetHoveredNote")
        return DrawnSmartComponent::RegisterSlotImpl(name);
    RegisterSlot(name, DeclarativeUI::e_void_int, DeclarativeUI::SlotFunction<void(int)>([this](int note) {
                     mHoveredNote = note;
                     repaint(GetPaintBounds() - getPosition());
                 }));
    return true;
}

void PianoRuler::LayoutChildren()
{
    DrawnSmartComponent::LayoutChildren();
    repaint();
}

void PianoRuler::mouseDown(const juce::MouseEvent& event)
{
    mLastDragPosition = event.getScreenPosition();
}

void PianoRuler::mouseDrag(const juce::MouseEvent& event)
{
    if (mZoomable == nullptr)
        return;
    const juce::Point<int> p = event.getScreenPosition();
    const int dx = mLastDragPosition.x - p.x;
    const int dy = p.y - mLastDragPosition.y;
    mLastDragPosition = p;
    if (std::abs(dx) <= std::abs(dy))
    {
        mZoomable->ScrollContentBy(0, dy);
        return;
    }
    juce::Component* content = mZoomable->GetAttachedComponent();
    if (content == nullptr || content->getHeight() <= 0)
        return;
    const auto* smart = dynamic_cast<DeclarativeUI::SmartComponent*>(content);
    const int declared = smart != nullptr ? smart->GetXmlBounds().getHeight() : content->getHeight();
    const float limit =
        static_cast<float>(declared) * GetRenderScale() * mMaxZoom / static_cast<float>(content->getHeight());
    const float factor = std::min(limit, 1.0f - 0.01f * static_cast<float>(dx));
    const int height =
        std::max(static_cast<int>(static_cast<float>(content->getHeight()) * factor), mZoomable->getHeight());
    const int y = content->getY() - static_cast<int>((factor - 1.0f) * static_cast<float>(event.getPosition().y));
    content->setBounds(content->getX(), y, content->getWidth(), height);
}

void PianoRuler::paint(juce::Graphics& g)
{
    DeclarativeUI::SmartComponent::paint(g);
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    const int n = mNoteCount;
    if (n <= 0)
        return;
    const float rowH = h / static_cast<float>(n);
    for (int i = 0; i < n; ++i)
    {
        g.setColour(IsBlackMidiNote(NoteOfRow(i)) ? mBlackKeysColour : mWhiteKeysColour);
        g.fillRect(juce::Rectangle<float>(0.5f * w, static_cast<float>(i) * rowH, w, rowH));
    }
    const juce::Font font = ADrawable::GetTextPart().GetFont();
    const juce::Colour text = ADrawable::GetTextPart().GetColour();
    const juce::Colour stroke = ADrawable::GetBorder().GetColour();
    g.setFont(font);
    juce::Rectangle<int> hover(-1, -1, 0, 0);
    if (mHoveredNote >= 0)
    {
        g.setColour(juce::Colour((text.getARGB() & 0x00ffffffu) | 0xcc000000u));
        const juce::String name = NoteName(mHoveredNote);
        const int tw = juce::roundToInt(font.getStringWidthFloat(name));
        const int th = juce::roundToInt(font.getHeight());
        const auto yB = static_cast<int>(static_cast<float>(n + mMinimumNote - mHoveredNote) * rowH + 0.5f);
        g.drawText(name, 0, yB - (th + 1), static_cast<int>(0.5f * w), th + 1, juce::Justification::centredBottom,
                   true);
        hover = {0, yB - (th + 1), tw, th};
        g.setColour(stroke);
        if (w > 0.0f)
            g.fillRect(juce::Rectangle<float>(0.0f, static_cast<float>(yB), w, 1.0f));
    }
    for (int i = 0; i <= n; ++i)
    {
        const auto y = static_cast<float>(static_cast<int>(static_cast<float>(i) * rowH + 0.5f));
        const int o = n + mMinimumNote - i;
        const int p = o % 12;
        if (p == 5)
        {
            g.setColour(stroke);
            if (0.5f * w < w)
                g.fillRect(juce::Rectangle<float>(0.5f * w, y, 0.5f * w, 1.0f));
        }
        else if (p == 0)
        {
            const juce::String name = "C" + juce::String(o / 12 - 2);
            const int cw = juce::roundToInt(font.getStringWidthFloat(name));
            const int ch = juce::roundToInt(font.getHeight());
            const int top = static_cast<int>(y) - (ch + 1);
            if (juce::Rectangle<int>(0, top, cw, ch).intersects(hover))
            {
                g.setColour(stroke);
                if (0.5f * w < w)
                    g.fillRect(juce::Rectangle<float>(0.5f * w, y, w - 0.5f * w, 1.0f));
                continue;
            }
            g.setColour(text);
            g.drawText(name, 0, top, static_cast<int>(0.5f * w), ch + 1, juce::Justification::centredBottom, true);
            g.setColour(stroke);
            if (w > 0.0f)
                g.fillRect(juce::Rectangle<float>(0.0f, y, w, 1.0f));
        }
    }
}
} // namespace Quilvane::JuceQuilvaneLib
