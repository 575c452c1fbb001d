#pragma once
// The image keyboard ("keyboard"): its look is a folder of key pictures whose
// names carry each key's MIDI note and x position,
// "key_<up|down>_<note>_bounds_<x start>_<x end>[_top|_bottom].png". Every key
// is a KeyboardKey bound to its own parameter (the first key to "param", the
// next ones to the ids that follow): a press writes the velocity / 127 (louder
// towards the front of the key), the release 0, and a drag slides the note
// from key to key. With "_top" and "_bottom" pictures a white key is two
// buttons on one parameter, its narrow top between the black keys and its
// wide front; a drag then changes key only past a margin ("drag-margin").

#include "widgets/keyboards/ImageKeysKeyboard.h"

#include <rapidxml/rapidxml.hpp>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
class KeyboardKey;

namespace DeclarativeUI
{
class IParameterControllerGenerator;
class SShared;
} // namespace DeclarativeUI

/** The front-ordering of image keys whose white keys have a top and a bottom
    part: for the notes first to first + count - 1, the keys are brought to the
    front from both ends towards the middle, so that each key's part overlaps
    its neighbours as the pictures were drawn. `main` and `bottom` give a
    note's key parts (null when it has none). */
void StackKeysFromBothEnds(int first, int count, const std::function<juce::Component*(int)>& main,
                           const std::function<juce::Component*(int)>& bottom);

class Keyboard : public ImageKeysKeyboard
{
public:
    struct Settings : KeySetSettings
    {
        bool mAdjustSpacing = false;
        int mMinimalSpacing = 0;
        int mDragMargin = 10;
    };

    /** Reads the key pictures of `folder` (the folder written into the
        pictures' paths is `imageFolder`); throws CException for a badly formed
        picture name or pictures that do not give exactly the keys
        mMidiFirst to mMidiFirst + mNbKeys - 1. */
    Keyboard(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, const Settings& settings,
             const std::string& folder, const std::string& imageFolder);
    ~Keyboard() override;

    /** The factory's creator: "param", "img-path", "midi-first" and "nb-keys"
        (required), "scale-keys-pos-x", "transparency", "adjust-spacing",
        "minimal-spacing", "drag-margin" and "only-200p-images". */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    CreateFromXML(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    /** Makes the keys, orders them and lays them out. */
    void InitAsynchronouslyAtTheEnd() override;
    /** Places the keys, gives each its pressed or released size and, with
        "adjust-spacing", makes the gaps between white keys equal. */
    void LayoutChildren() override;
    /** A key lit or dark takes its pressed or released size. */
    void OnToggleChanged(DeclarativeUI::SmartComponent* component) override;
    /** r = y / height (2 y / height for a black key's first part), clamped
        to [1/127, 1], times 127. */
    int ComputeVelocity(bool blackKey, bool secondPart, const int& y, const int& height) override;

    void UpdateKeyBounds(unsigned note, bool pressed);

    /** The key of a note (its top part with two-part pictures); null when none. */
    KeyboardKey* GetKey(unsigned note) const;
    KeyboardKey* GetBottomKey(unsigned note) const;
    bool HasTwoPartKeys() const { return mTwoPartKeys; }
    std::size_t GetKeyCount() const { return mKeys.size(); }

    static bool IsBlackNote(int note);

protected:
    const char* KindName() const override { return "Keyboard"; }
    KeyboardKey* NoteKey(unsigned note) const override { return GetKey(note); }
    /** ComputeVelocity of the key's colour and height. */
    int PressVelocity(KeyboardKey& key, int y) override;
    /** The height of the pointer on the key the gesture began on over the
        target's height, clamped to [1/127, 1], times 127. */
    int DragVelocity(const KeyboardKey& from, const KeyboardKey& target, juce::Point<int> position) const override;
    /** "drag-margin" (times the render scale) with two-part pictures; none otherwise. */
    std::optional<int> DragMargin() const override;

private:
    struct KeyInfo
    {
        std::string downImage;
        std::string downBottomImage;
        int downPosX = -1;
        std::string upImage;
        std::string upBottomImage;
        int upPosX = -1;
        KeyboardKey* mainKey = nullptr;
        KeyboardKey* bottomKey = nullptr;
        int downX = 0, upX = 0;
        int downWidth = 0, downHeight = 0;
        int upWidth = 0, upHeight = 0;
    };
    void ReadImages(const std::string& folder, const std::string& imageFolder);
    KeyboardKey* MakeKey(const std::string& name, unsigned note, unsigned paramId, const std::string& down,
                         const std::string& up);

    DeclarativeUI::IParameterControllerGenerator* mGenerator;
    std::map<unsigned, KeyInfo> mKeys;
    Settings mSettings;
    int mXOffset = 0;
    bool mTwoPartKeys = false;
};
} // namespace Quilvane::JuceQuilvaneLib
