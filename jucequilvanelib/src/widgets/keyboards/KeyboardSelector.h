#pragma once
// The keyboard selector ("keyboardselector"): a drawn stretch of piano keys
// that selects a zone of notes. The pointer drags the zone's first and last
// notes, the whole zone, the root note (a marker on its key) and, over the band
// above the keys, the ends of the low and high fades; zone, root and fades are
// parameters (a note n written n / 127, read trunc(v x 128)). The keys show
// themselves pressed while their key parameters ("NotePressed" and the ids that
// follow it, one per displayed key) are above 0. With "is-real-kbd" the same
// drawing is a playable keyboard: the pointer presses the key parameters.
// Signals "ActiveZoneDragged" (first, last; 127, 0 when no drag is under way)
// and "RootNoteDragged" (255 when none); slots "SetActiveZone",
// "SetActiveNote", "SetBlackActiveColor", "SetWhiteActiveColor",
// "SetAllPressedColor".

#include "DeclarativeUI/IViewControlledWithParamList.h"
#include "DeclarativeUI/SignalType.h"
#include "DeclarativeUI/SmartComponent.h"
#include "widgets/keyboards/HeldNotesComponent.h"

#include <rapidxml/rapidxml.hpp>

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class SShared;
struct ParametersAttributes;
} // namespace DeclarativeUI

/** The selector's settings, read once from its XML element. */
struct KeyboardSelectorAttributes
{
    int nbKeys = 0;
    int firstKey = 0;
    float blackHeight = 0.5f;
    float blackWidth = 0.7f;
    int blackHReduc = 1;
    bool fillBlackNotes = true;
    bool blackActiveContour = true;
    juce::Colour whiteInactive, whiteActive, blackInactive, blackActive;
    juce::Colour whitePressedActive, whitePressedInactive, blackPressedActive, blackPressedInactive;
    juce::Colour rootInactive, rootActive;
    juce::Colour cBorderColor{0x00000000u};
    juce::Colour fadingColor{0x00FFFFFFu};
    juce::Colour fadingBarColor{0x00FFFFFFu};
    bool isRealKbd = false;
    bool dontDisplayIfAllRangeAvailable = false;
    bool selectorMouseInteraction = true;
    bool constantSpacedNotes = false;
};

class KeyboardSelector : public HeldNotesComponent,
                         public DeclarativeUI::IViewControlledWithParamList,
                         public KeyboardSelectorAttributes
{
public:
    /** The roles of the parameter list, in order. */
    enum Role : std::size_t
    {
        kFirstNote,
        kLastNote,
        kRootNote,
        kLowFading,
        kHighFading,
        kNotePressed,
        kRoleCount
    };
    /** The pointer's modes; 0 to 4 edit the parameter of that role. */
    enum Mode : int
    {
        kDragFirst = 0,
        kDragLast = 1,
        kDragRoot = 2,
        kDragLowFade = 3,
        kDragHighFade = 4,
        kMoveZone = 7
    };
    static constexpr int kNone = 255;

    /** Throws CException (the component's name in front) for a real keyboard
        without "NotePressed", one fade without the other, "NotePressed" not
        declared last, or one of "FirstNote" and "LastNote" without the other. */
    KeyboardSelector(const std::string& name, const DeclarativeUI::ParametersAttributes& declared,
                     const KeyboardSelectorAttributes& attributes);
    ~KeyboardSelector() override;

    /** Reads the attributes (the element's, else its predefined style's) and
        builds the selector; the errors of its keys' range, colours and
        parameters are CExceptions. */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    CreateFromXML(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    void mouseMove(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;

    void InitAfterAllGUILoaded(DeclarativeUI::SShared& shared) override;
    void PaintBackground(juce::Graphics& g) override;
    /** Lays out the keys and the root marker (no children). */
    void LayoutChildren() override;
    /** The keys follow every change of size. */
    void resized() override;
    void UpdateViewFromModel(int index) override;

    /** The key rectangles (key-area coordinates: y 0 at the top of the keys). */
    virtual void LayoutKeys();
    virtual void UpdateRootMarker();

    /** The displayed note under the pointer's x (black keys win over the
        white keys beneath them); -1 right of every key. */
    int KeyAt(int x) const;
    /** The displayed note played at (x, y), y in the selector's coordinates:
        a black key only over its own rectangle, the white key beside it
        below; -1 right of every key. */
    int KeyAt(int x, int y) const;
    juce::Rectangle<int> GetKeyRect(int note) const;
    juce::Rectangle<int> GetRootMarker() const { return mRootMarker; }
    int GetMouseMode() const { return mMouseMode; }
    int GetFirstNote() const { return mFirstNote; }
    int GetLastNote() const { return mLastNote; }
    int GetLowFadeNote() const { return mLowFadeNote; }
    int GetHighFadeNote() const { return mHighFadeNote; }
    int GetRootNote() const { return mRootNote; }
    bool IsPressed(int note) const
    {
        return note >= 0 && note < 128 && mPressedNotes.test(static_cast<std::size_t>(note));
    }
    float GetFadeBandRatio() const { return mFadeBandRatio; }
    int GetWhiteKeyCount() const { return mNbWhiteKeys; }

    /** The 32-bit colour of a slot's hexadecimal text; transparent white
        (0x00FFFFFF) for a text that is none. */
    static juce::Colour SlotColour(const std::string& text);

protected:
    virtual void PaintWhiteKeys(juce::Graphics& g);
    virtual void PaintBlackKeys(juce::Graphics& g);
    virtual void PaintRootMarker(juce::Graphics& g);
    virtual void PaintFades(juce::Graphics& g);

private:
    bool Linked(std::size_t role) const { return GetRoleParamId(role) != -1; }
    /** The role's value read as a note (or a fade length), 0 to 127. */
    int RoleNote(std::size_t role) const;
    /** Writes a note (or a length) as n / 127, for an edit of the user's:
        the other end of the zone follows an end moved past it, and fades
        that would cross stop at each other. */
    void WriteNote(std::size_t role, int note);
    /** Shortens the low or the high fade's length when the fades cross. */
    void KeepFadesApart(std::size_t shortened);
    /** A write with notification: the view takes the value at once. */
    void Notify(std::size_t entry, float value);
    /** The entry of the key parameter of a displayed note. */
    std::size_t KeyEntry(int note) const;
    void SetActiveZone(int first, int last);
    void HandleMouse(int x, int y, bool isDrag);
    void PlayKeyAt(int x, int y);
    /** A real keyboard releases the key the pointer holds; what the parameter
        write throws is logged and goes no further. */
    void ReleaseHeldNotes() noexcept override;
    void PaintBlackKey(juce::Graphics& g, int note, bool active);
    void PaintContour(juce::Graphics& g, int note, bool right, juce::Colour colour);
    /** The rectangle of a note clamped to the table (fade ends can leave it). */
    const juce::Rectangle<int>& Rect(int note) const;
    int LastDisplayedKey() const { return firstKey + nbKeys - 1; }

    int mUpdatingIndex = -1;
    int mFirstNote = 0;
    int mLastNote = 127;
    int mLowFadeNote = 0;
    int mHighFadeNote = 127;
    int mRootNote = kNone;
    int mNbWhiteKeys = 0;
    int mMouseMode = kDragFirst;
    bool mZoneDragArmed = false;
    int mLastDragNote = 0;
    float mFadeBandRatio = 0.0f;
    std::bitset<128> mPressedNotes;
    int mHeldNote = kNone;
    std::array<juce::Rectangle<int>, 128> mKeyRects{};
    juce::Rectangle<int> mRootMarker;
    DeclarativeUI::SignalOf<void(int, int)> mActiveZoneDragged;
    DeclarativeUI::SignalOf<void(int)> mRootNoteDragged;
};
} // namespace Quilvane::JuceQuilvaneLib
