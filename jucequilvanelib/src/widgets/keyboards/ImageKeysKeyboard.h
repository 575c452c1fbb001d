#pragma once
// What the keyboards whose keys are picture components (the image keyboard and
// the eight-position keyboard) share: reading their common attributes, and
// the mouse gestures on their keys. A gesture is named by the note of the key
// it began on and plays one key at a time: a press writes the velocity / 127
// to the key's parameter, a drag moves the note to the key under the pointer
// (at once, or once the pointer has gone a margin past where the last change
// was), the release writes 0. The keyboard says which key plays a note, how
// loud a press or a drag plays and whether a drag waits for a margin.

#include "DeclarativeUI/ISmartComponentListener.h"
#include "widgets/keyboards/HeldNotesComponent.h"
#include "widgets/keyboards/IKeyboard.h"
#include "widgets/keyboards/KeyboardKey.h"

#include <rapidxml/rapidxml.hpp>

#include <map>
#include <optional>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class SShared;
} // namespace DeclarativeUI

class ImageKeysKeyboard : public HeldNotesComponent, public DeclarativeUI::ISmartComponentListener, public IKeyboard
{
public:
    /** The attributes both keyboards read. */
    struct KeySetSettings
    {
        unsigned mFirstParamId = 0;
        int mMidiFirst = 0;
        int mNbKeys = 0;
        float mScaleKeysPosX = 1.0f;
        bool mTransparency = false;
    };

    explicit ImageKeysKeyboard(const std::string& name);

    /** "param", "img-path", "midi-first" and "nb-keys" (required; the last
        two read as their leading digits), "scale-keys-pos-x" and
        "transparency"; `path` takes "img-path" expanded. */
    static KeySetSettings ReadKeySetSettings(const rapidxml::xml_node<>* element, const std::string& name,
                                             DeclarativeUI::SShared& shared, std::string& path);
    /** The number made of the text's leading decimal digits (0 without any). */
    static int LeadingDigits(const char* text);

    /** Plays the key of `note` for the gesture that began on `parentKey`. */
    void NoteOnMouse(unsigned note, int velocity, int parentKey);
    /** Releases what the gesture that began on `parentKey` plays. */
    void NoteOffMouse(unsigned parentKey);
    /** The number of gestures in progress. */
    std::size_t GetHeldNoteCount() const { return mHeldNotes.size(); }
    /** Every note the mouse holds goes to 0; the gestures end. What the
        parameter writes throw is logged and goes no further. */
    void ReleaseHeldNotes() noexcept override;

protected:
    /** The keyboard's name in its log lines ("Keyboard", "EightPositionsKeyboard"). */
    virtual const char* KindName() const = 0;
    /** The key that plays a note (null for none). */
    virtual KeyboardKey* NoteKey(unsigned note) const = 0;
    /** The velocity of a press `y` pixels below the top of the key. */
    virtual int PressVelocity(KeyboardKey& key, int y) = 0;
    /** The velocity of a drag from `from`, at `position` of it, onto `target`. */
    virtual int DragVelocity(const KeyboardKey& from, const KeyboardKey& target, juce::Point<int> position) const = 0;
    /** Without a margin a drag changes key as soon as the pointer is over
        another; with one, only once it has gone that far past the point of
        the last change towards the other key. */
    virtual std::optional<int> DragMargin() const = 0;

    /** The press, drag and release of a key, sent here. */
    KeyboardKey::Handlers GestureHandlers();
    /** Throws CException unless the keys read are `count` keys from the first note. */
    void CheckKeysRead(const KeySetSettings& settings, std::size_t count, unsigned lowestNote) const;
    /** The key sends nothing more here. */
    void DetachKey(KeyboardKey* key);

private:
    struct HeldNote
    {
        unsigned currentKey = 0;
        int lastX = -1;
        int lastY = -1;
    };

    void Press(KeyboardKey& key, const juce::MouseEvent& event);
    void Drag(KeyboardKey& key, const juce::MouseEvent& event);
    void Release(KeyboardKey& key);
    /** Sets the key's parameter (one edit) and logs the click. */
    void WriteKey(KeyboardKey& key, float value);

    std::map<unsigned, HeldNote> mHeldNotes;
};
} // namespace Quilvane::JuceQuilvaneLib
