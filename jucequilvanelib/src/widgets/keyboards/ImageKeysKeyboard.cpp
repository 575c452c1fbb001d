#include "widgets/keyboards/ImageKeysKeyboard.h"

#include "DeclarativeUI/GuardedCall.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "NumberText.h"
#include "Utils/XMLUtils.h"

#include "CException.h"
#include "CLog.h"
#include "MidiNoteNames.h"

#include <cstdlib>

namespace Quilvane::JuceQuilvaneLib
{
namespace ui = DeclarativeUI;

ImageKeysKeyboard::ImageKeysKeyboard(const std::string& name)
    : HeldNotesComponent(name), ISmartComponentListener(name + "_Listener")
{
}

int ImageKeysKeyboard::LeadingDigits(const char* text)
{
    long value = 0;
    for (; *text >= '0' && *text <= '9' && value < 100000000; ++text)
        value = value * 10 + (*text - '0');
    return static_cast<int>(value);
}

ImageKeysKeyboard::KeySetSettings ImageKeysKeyboard::ReadKeySetSettings(const rapidxml::xml_node<>* element,
                                                                        const std::string& name, ui::SShared& shared,
                                                                        std::string& path)
{
    KeySetSettings settings;
    settings.mFirstParamId = ui::RequireMainParamId(element, name, shared);
    for (const char* required : {"img-path", "midi-first", "nb-keys"})
        XMLUtils::RequireAttribute(element->first_attribute(required), __FILE__, __LINE__, required, name);
    path = XMLUtils::GetExpandedAttribute(element, "img-path", shared, "", nullptr);
    settings.mMidiFirst = LeadingDigits(element->first_attribute("midi-first")->value());
    settings.mNbKeys = LeadingDigits(element->first_attribute("nb-keys")->value());
    if (const auto* scale = element->first_attribute("scale-keys-pos-x"))
        settings.mScaleKeysPosX = Quilvane::ParseFloat(scale->value(), nullptr);
    if (const auto* transparency = element->first_attribute("transparency"))
        settings.mTransparency = LeadingDigits(transparency->value()) > 0;
    return settings;
}

void ImageKeysKeyboard::CheckKeysRead(const KeySetSettings& settings, std::size_t count, unsigned lowestNote) const
{
    if (static_cast<int>(count) != settings.mNbKeys)
        QUILVANE_THROW("Nb keys in xml (" + std::to_string(settings.mNbKeys) +
                       ") is different of nb resources files (" + std::to_string(count) + ")");
    if (count > 0 && static_cast<int>(lowestNote) != settings.mMidiFirst)
        QUILVANE_THROW("Midi Note found in xml (" + std::to_string(settings.mMidiFirst) + ") is not in the file (" +
                       std::to_string(lowestNote) + ")");
}

KeyboardKey::Handlers ImageKeysKeyboard::GestureHandlers()
{
    return {[this](KeyboardKey& k, const juce::MouseEvent& e) { Press(k, e); },
            [this](KeyboardKey& k, const juce::MouseEvent& e) { Drag(k, e); },
            [this](KeyboardKey& k, const juce::MouseEvent&) { Release(k); }};
}

void ImageKeysKeyboard::DetachKey(KeyboardKey* key)
{
    if (key == nullptr)
        return;
    key->SetHandlers({});
    key->RemoveListener(this);
}

void ImageKeysKeyboard::WriteKey(KeyboardKey& key, float value)
{
    const ui::IParameterController* controller = key.GetParamController(0);
    CLog::LogParts("gui_event", CLog::kNotice, KindName(),
                   " key clicked, param:", controller ? controller->GetName() : "", " velocity:", value);
    key.SetParamValue(0, value);
}

void ImageKeysKeyboard::NoteOnMouse(unsigned note, int velocity, int parentKey)
{
    KeyboardKey* key = NoteKey(note);
    if (key == nullptr)
    {
        CLog::LogParts("midi", CLog::kError, __FILE__, ":", __LINE__, " [NoteOnMouse] ",
                       "Midi Note sent not enabled on ", KindName(), "\n[LOG] ## inKeyNum = ", note,
                       "\n[LOG] ## inParentKey = ", parentKey);
        return;
    }
    mHeldNotes[static_cast<unsigned>(parentKey)].currentKey = note;
    WriteKey(*key, static_cast<float>(velocity) * (1.0f / 127.0f));
}

void ImageKeysKeyboard::NoteOffMouse(unsigned parentKey)
{
    const auto held = mHeldNotes.find(parentKey);
    KeyboardKey* key = held == mHeldNotes.end() ? nullptr : NoteKey(held->second.currentKey);
    if (key == nullptr)
    {
        CLog::LogParts("midi", CLog::kError, __FILE__, ":", __LINE__, " [NoteOffMouse] ",
                       "Midi Note sent not enabled on ", KindName(), "\n[LOG] ## inParentKey = ", parentKey);
        return;
    }
    WriteKey(*key, 0.0f);
}

void ImageKeysKeyboard::ReleaseHeldNotes() noexcept
{
    const std::map<unsigned, HeldNote> held = std::move(mHeldNotes);
    mHeldNotes.clear();
    ui::RunGuarded((SmartComponent::GetName() + ": releasing the held keys").c_str(), [&] {
        for (const auto& [start, gesture] : held)
            if (KeyboardKey* key = NoteKey(gesture.currentKey))
                WriteKey(*key, 0.0f);
    });
}

void ImageKeysKeyboard::Press(KeyboardKey& key, const juce::MouseEvent& event)
{
    const auto note = static_cast<unsigned>(key.GetMidiNote());
    NoteOnMouse(note, PressVelocity(key, event.getPosition().y), static_cast<int>(note));
    HeldNote& held = mHeldNotes[note];
    held.lastX = key.getX() + event.getPosition().x;
    held.lastY = key.getY() + event.getPosition().y;
}

void ImageKeysKeyboard::Release(KeyboardKey& key)
{
    const auto note = static_cast<unsigned>(key.GetMidiNote());
    NoteOffMouse(note);
    mHeldNotes.erase(note);
}

void ImageKeysKeyboard::Drag(KeyboardKey& key, const juce::MouseEvent& event)
{
    const auto a = static_cast<unsigned>(key.GetMidiNote());
    const juce::Point<int> position = event.getPosition();
    // The keys lie side by side in one parent.
    juce::Component* keys = key.getParentComponent();
    auto* target =
        keys == nullptr ? nullptr : dynamic_cast<KeyboardKey*>(keys->getComponentAt(key.getPosition() + position));
    const auto held = mHeldNotes.find(a);
    if (held == mHeldNotes.end() || target == nullptr)
        return;
    const auto b = static_cast<unsigned>(target->GetMidiNote());
    const unsigned c = held->second.currentKey;
    if (const std::optional<int> margin = DragMargin())
    {
        const int newX = position.x + key.getX();
        const int targetY = key.getY() + position.y - target->getY();
        const bool blackB = IsBlackMidiNote(static_cast<int>(b)), blackC = IsBlackMidiNote(static_cast<int>(c));
        const bool change = (b > c && newX > held->second.lastX + *margin) ||
                            (b < c && newX < held->second.lastX - *margin) ||
                            (blackB && !blackC && targetY < held->second.lastY - *margin) ||
                            (!blackB && blackC && targetY > held->second.lastY + *margin);
        if (!change)
            return;
        held->second.lastX = newX;
        held->second.lastY = position.y + key.getY();
    }
    else if (b == c)
        return;
    CLog::LogParts("gui_event", CLog::kNotice, "Drag kbd - release note ", c);
    NoteOffMouse(a);
    const int velocity = DragVelocity(key, *target, position);
    CLog::LogParts("gui_event", CLog::kNotice, "Drag event from ", a, " to ", b, "(velo:", velocity, ")");
    NoteOnMouse(b, velocity, static_cast<int>(a));
}
} // namespace Quilvane::JuceQuilvaneLib
