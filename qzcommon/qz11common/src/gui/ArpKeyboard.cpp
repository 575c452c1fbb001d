#include "qz11common/src/gui/ArpKeyboard.h"

#include "qz11common/src/gui/ArpIndex.h"

#include "DeclarativeUI/GuardedCall.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"

#include <algorithm>

namespace Quilvane::JuceQuilvaneLib::QzCommon
{
namespace
{
constexpr const char* kArpKeyboardSource = "qzcommon/qz11common/src/gui/ArpKeyboard";

bool IsBlackKey(int note)
{
    switch (note % 12)
    {
    case 1:
    case 3:
    case 6:
    case 8:
    case 10:
        return true;
    default:
        return false;
    }
}
} // namespace

const std::vector<std::string>& ArpKeyboard::ExpectedParams()
{
    static const std::vector<std::string> names = {
        "current-note-1", "current-note-2", "current-note-3", "current-note-4", "enable-arp-1", "enable-arp-2",
        "enable-arp-3",   "enable-arp-4",   "solo-arp-1",     "solo-arp-2",     "solo-arp-3",   "solo-arp-4"};
    return names;
}

std::unique_ptr<DeclarativeUI::SmartComponent>
ArpKeyboard::Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes declared =
        DeclarativeUI::AddMultipleParameterNodes(element, name, shared, "param");
    auto keyboard = std::make_unique<ArpKeyboard>(name, shared.mParamGenerator, declared);
    for (std::size_t k = 0; k < 4; ++k)
    {
        keyboard->RequireParameter(name, k);
        const DeclarativeUI::IParameterController* controller = keyboard->GetParamController(k);
        if (controller == nullptr || controller->GetNbDiscreteValues() != 129)
            throw CException("[ArpKeyboard] Parameter is not discrete or doesn't have 129 discrete values.",
                             kArpKeyboardSource, __LINE__);
    }
    return keyboard;
}

ArpKeyboard::ArpKeyboard(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                         const DeclarativeUI::ParametersAttributes& declared)
    : SmartComponent(name), IViewControlledWithParamList(generator, declared, ExpectedParams(), this)
{
    RegisterSignal("OutOfRangeDown", DeclarativeUI::e_void_int, &mOutOfRangeDown);
    RegisterSignal("OutOfRangeUp", DeclarativeUI::e_void_int, &mOutOfRangeUp);
    RegisterSlot("PreviousOctave", DeclarativeUI::e_void_void,
                 DeclarativeUI::SlotFunction<void()>([this] { PreviousOctave(); }));
    RegisterSlot("NextOctave", DeclarativeUI::e_void_void,
                 DeclarativeUI::SlotFunction<void()>([this] { NextOctave(); }));
}

ArpKeyboard::~ArpKeyboard() = default;

void ArpKeyboard::LoadSpecificAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                                         DeclarativeUI::SShared& shared)
{
    // Four arpeggiators: an index past them would make no key the keyboard's own.
    ReadArpIndex(element, style, shared, "[ArpKeyboard] " + GetName(), mIndex, kArpKeyboardSource);
    const auto colour = [&](const char* attribute, juce::Colour& target) {
        if (auto found = AColour::FindColourAttribute(attribute, element, style, shared))
            target = *found;
    };
    colour("black-key-color", mBlackKeyColour);
    colour("white-key-color", mWhiteKeyColour);
    colour("playing-key-color", mPlayingKeyColour);
    colour("current-playing-key-color", mCurrentPlayingKeyColour);
    mNotePadding = static_cast<float>(
        XMLUtils::GetDoubleAttributeMax("note-padding", element, style, shared, mNotePadding, 1.0e30));
}

bool ArpKeyboard::IsShown(std::size_t arp) const
{
    const bool anySolo = std::any_of(mSolo.begin(), mSolo.end(), [](bool solo) { return solo; });
    return mEnabled[arp] && (mSolo[arp] || !anySolo);
}

void ArpKeyboard::UpdateViewFromModel(int index)
{
    DeclarativeUI::RunGuarded("Arpeggiator keyboard parameter change", [this, index] {
        if (index < 0 || index >= 12)
            return;
        const auto p = static_cast<std::size_t>(index);
        const DeclarativeUI::IParameterController* controller = GetParamController(p);
        if (controller == nullptr)
            return;
        if (p < 4)
        {
            const auto note = static_cast<std::uint64_t>(std::max(controller->GetDiscreteIndex(), 0));
            if (note == mCurrentNotes[p])
                return;
            mCurrentNotes[p] = note;
            EmitRange();
        }
        else if (p < 8)
            mEnabled[p - 4] = controller->GetNormalizedValue() == 1.0f;
        else
            mSolo[p - 8] = controller->GetNormalizedValue() == 1.0f;
        repaint();
    });
}

void ArpKeyboard::EmitRange()
{
    const auto lowest = static_cast<std::uint64_t>(mLowestNote);
    const bool below =
        std::any_of(mCurrentNotes.begin(), mCurrentNotes.end(), [lowest](std::uint64_t note) { return note < lowest; });
    const bool above = std::any_of(mCurrentNotes.begin(), mCurrentNotes.end(),
                                   [lowest](std::uint64_t note) { return note >= lowest + kKeys && note < kNoNote; });
    mOutOfRangeDown(below ? 1 : 0);
    mOutOfRangeUp(above ? 1 : 0);
}

void ArpKeyboard::PreviousOctave()
{
    mLowestNote = mLowestNote < 12 ? 0 : std::min(mLowestNote, 60) - 12;
    EmitRange();
    repaint();
}

void ArpKeyboard::NextOctave()
{
    mLowestNote = mLowestNote < -12 ? 0 : std::min(mLowestNote + 12, 48);
    EmitRange();
    repaint();
}

std::string ArpKeyboard::NoteName(int note)
{
    static const char* const names[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    return std::string(names[((note % 12) + 12) % 12]) + std::to_string(note / 12 - 2);
}

void ArpKeyboard::PaintBackground(juce::Graphics& g)
{
    const float s = GetRenderScale();
    const auto width = static_cast<float>(getWidth());
    const auto height = static_cast<float>(getHeight());
    const float gap = s * mNotePadding + 2.0f * s;
    const float keyWidth = (width - 78.0f * gap) / 77.0f;
    const float keyHeight = 0.67f * height - 2.0f * s;
    const TextDrawable& text = GetDrawable().GetTextPart();
    float x = gap;
    for (int note = mLowestNote; note < mLowestNote + kKeys; ++note)
    {
        const juce::Rectangle<float> key(x, s, keyWidth, keyHeight);
        for (std::size_t k = 0; k < 4; ++k)
            if (IsShown(k) && mCurrentNotes[k] == static_cast<std::uint64_t>(note))
            {
                g.setColour(k == mIndex ? mCurrentPlayingKeyColour : mPlayingKeyColour);
                g.fillRoundedRectangle(key, keyWidth / 2.0f);
            }
        g.setColour(IsBlackKey(note) ? mBlackKeyColour : mWhiteKeyColour);
        g.drawRoundedRectangle(key, keyWidth / 2.0f, 2.0f * s);
        if (note % 12 == 0)
        {
            g.setFont(text.GetFont());
            g.setColour(text.GetColour());
            g.drawSingleLineText(NoteName(note), static_cast<int>(x), getHeight(), juce::Justification::left);
        }
        x += keyWidth + gap;
        if ((note + 1) % 12 == 0 && note + 1 < mLowestNote + kKeys)
        {
            g.setColour(mWhiteKeyColour);
            g.fillRect(x + keyWidth / 2.0f - 2.0f * s, 0.0f, 4.0f * s, height);
            x += keyWidth + gap;
        }
    }
}
} // namespace Quilvane::JuceQuilvaneLib::QzCommon
