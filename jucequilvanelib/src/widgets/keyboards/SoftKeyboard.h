#pragma once
// The drawn keyboard ("soft-keyboard"): a row of keys cloned from two child
// buttons, the white and the black key templates. Each key plays and shows one
// parameter of the keyboard's list: a press writes the velocity / 127 (louder
// towards the front of the key), the release writes 0, a drag slides the note
// from key to key, and a key shows itself pressed while its parameter is above
// 0, whatever set it. The key of index k and its parameter are shifted by the
// start note offset ("SetStartNoteOffset"). A note the mouse holds is released
// when the keyboard stops showing, is rebuilt or destroyed, or when the offset
// moves.
// The keys are placed once; a resize scales the whole row. The keys are
// buttons that hold their places, order, states and looks inside a container
// that is never shown: the keyboard takes the pointer for all of them and
// paints them all in its own paint, a plain key (a look of solid colours) as
// rectangles, so that a frame costs no saved state or narrowed clip per key.

#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"
#include "Utils/AttributesMap.h"
#include "widgets/keyboards/HeldNotesComponent.h"
#include "widgets/keyboards/IKeyboard.h"

#include <rapidxml/rapidxml.hpp>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class IButton;

namespace DeclarativeUI
{
class SShared;
class WidgetRegistry;
} // namespace DeclarativeUI

class SoftKeyboard : public HeldNotesComponent, public DeclarativeUI::IViewControlled, public IKeyboard
{
public:
    SoftKeyboard(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                 std::vector<unsigned> paramIds, int nbKeys);
    ~SoftKeyboard() override;

    /** The factory's creator: "param" (the first of "nb-keys-handled"
        consecutive ids, default "nb-keys"), "nb-keys" (required). */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    CreateFromXML(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    /** "first-midi-note" (required), "first-active-midi-note",
        "start-note-offset" and "stretch". */
    void LoadSpecificAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                                DeclarativeUI::SShared& shared) override;
    /** Builds the keys from the templates (the children named with this
        name followed by " White Key Template" and " Black Key Template"). */
    void UpdateAfterChildrenLoading() override;
    /** Scales the row of keys to the keyboard's size. */
    void LayoutChildren() override;
    void UpdateViewFromModel(int index) override;
    /** trunc(127 x clamp(y / height, 1/127, 1)); the flags are not used. */
    int ComputeVelocity(bool blackKey, bool secondPart, const int& y, const int& height) override;

    /** The key window moves: key k now plays and shows the parameter at
        index k + offset. Held notes are released first. */
    void SetStartNoteOffset(int offset);
    /** Moves the window by `delta`, kept where every key has a parameter. */
    void ShiftStartNoteOffset(int delta);
    int GetStartNoteOffset() const { return mStartNoteOffset; }
    int GetFirstMidiNote() const { return mFirstMidiNote; }
    int GetNbKeys() const { return mNbKeys; }
    /** The key of an index (null before the build or out of range). */
    IButton* GetKey(int index) const;
    /** The component that holds the keys (null before the build). */
    DeclarativeUI::SmartComponent* GetKeysContainer() const;
    /** The number of mouse gestures that hold a note. */
    int GetHeldNoteCount() const;

    static bool IsBlackNote(int note);

    /** The keyboard's own look, then every key in its container's order. */
    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;

protected:
    bool RegisterSlotImpl(const std::string& name) override;
    /** The white keys among the keys' notes (the offset left out). */
    int CountWhiteKeys() const;

    IButton* mWhiteTemplate = nullptr;
    IButton* mBlackTemplate = nullptr;

private:
    void Press(int key, int y, int source);
    void Drag(juce::Point<int> point, int source);
    void Release(int source);
    /** Every held note goes to 0; the gestures end. */
    void ReleaseHeldNotes() override;
    /** The key under a point of the container (black keys first); -1 for none. */
    int KeyAt(juce::Point<int> point) const;
    /** An event's point in the container's coordinates. */
    juce::Point<int> OnKeys(const juce::MouseEvent& event) const;
    /** The keyboard's pixels a key covers. */
    juce::Rectangle<int> KeyArea(const IButton& key) const;
    /** A key painted as the toolkit paints a child: in its own saved state
        and clip, through the container's place. */
    void PaintKeyAsComponent(juce::Graphics& g, IButton& key) const;
    /** Writes the parameter of key `key` (its index + the offset); a key
        without a parameter logs and writes nothing. */
    void WriteKey(int key, float value);
    /** A key template's look: the values of its attributes but its place,
        visibility, help text and type, and its images. */
    struct KeyLook
    {
        std::vector<std::pair<const DeclarativeUI::AttributesMap::Entry*, DeclarativeUI::AttributeValue>> mValues;
        std::vector<std::pair<std::string, std::string>> mImages;
    };
    static KeyLook ReadLook(const IButton& from);
    static void ApplyLook(const KeyLook& look, IButton& to);
    IButton* RequiredTemplate(const std::string& suffix);

    std::unique_ptr<DeclarativeUI::SmartComponent> mKeysContainer;
    std::vector<IButton*> mKeys;
    int mFirstMidiNote = 0;
    int mFirstActiveMidiNote = 0;
    int mStartNoteOffset = 0;
    int mNbKeys = 0;
    /** For each key a gesture started on, the key that sounds for it (-1: none). */
    std::map<int, int> mHeldKeys;
    /** The key each pointer's gesture started on. */
    std::map<int, int> mGestureKeys;
    bool mStretch = true;
    bool mDestroying = false;
};
/** The drawn keyboard of the older description, which names four key images
    ("white-pressed", "white-released", "black-pressed", "black-released")
    instead of holding templates: it makes the two templates from them, the
    white key as wide as the keyboard's width shared by its white keys (less
    "white-margin"), the black key keeping the images' proportion to it. */
class SoftKeyboardWithImages : public SoftKeyboard
{
public:
    using SoftKeyboard::SoftKeyboard;

    void LoadSpecificAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                                DeclarativeUI::SShared& shared) override;
    /** Makes the templates (once), then the keys. A key image without a size
        or a keyboard without white keys is refused. */
    void UpdateAfterChildrenLoading() override;

private:
    IButton* MakeTemplate(const std::string& suffix, const char* released, const char* pressed, int width, int height);

    int mWhiteMargin = 0;
};
} // namespace Quilvane::JuceQuilvaneLib
