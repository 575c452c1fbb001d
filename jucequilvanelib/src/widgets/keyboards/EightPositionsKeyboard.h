#pragma once
// The eight-position keyboard ("eight-positions-keyboard"): an image keyboard
// whose keys each have up to eight pictures, one per position. A key's
// position is 1 when it is lit, plus 2 when the black key just below it is
// pressed, plus 4 when the next white key below it is pressed, so a key drawn
// beside a pressed neighbour looks so. The pictures lie in one folder per key,
// "key_<note>", beside an "info.txt" that locates the set; their names are
// "pos_<N>_x_<x>.png", or "upper_pos_..." and "lower_pos_..." for a white key
// in two parts. Each key plays its own parameter as the image keyboard's do
// (velocity / 127 at a press, louder towards the front, 0 at the release; a
// drag slides the note), and the keys sit in one container scaled as a whole
// to the widget's width.

#include "widgets/keyboards/ImageKeysKeyboard.h"
#include "widgets/keyboards/KeyboardKey.h"

#include <rapidxml/rapidxml.hpp>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class SShared;
} // namespace DeclarativeUI

/** One key (or a white key's lower part) of the eight-position keyboard: a
    button on the key's parameter that shows the picture of its position and
    takes the pointer only where that picture is opaque. */
class EightPositionsKeyboardKey : public KeyboardKey
{
public:
    /** Throws CException when the parameter is discrete. */
    EightPositionsKeyboardKey(const std::string& name, int midiNote,
                              DeclarativeUI::IParameterControllerGenerator* generator, unsigned paramId);

    int GetPosition() const { return mPosition; }
    void AddPositionPath(const std::string& path) { mPositionPaths.push_back(path); }
    /** The picture of a position, "__SIZE__" given the current size; empty
        (with a log line) for a position without one. */
    std::string GetKeyPositionImagePath(int position) const;
    /** A neighbour below (the black one just below, or the next white one)
        pressed or released. */
    void SetNeighbour(bool black, bool pressed);
    /** Takes the position of the key's and its neighbours' states; reloads
        the picture when the position changed or none is loaded. */
    void UpdatePosition();
    /** Loads the picture of the current position. */
    void UpdateImage();
    const juce::Image& GetCurrentImage() const { return mImage; }

    void paint(juce::Graphics& g) override;
    bool hitTest(int x, int y) override;

private:
    int mPosition = 0;
    bool mWhiteNeighbour = false;
    bool mBlackNeighbour = false;
    std::vector<std::string> mPositionPaths;
    juce::Image mImage;
};

class EightPositionsKeyboard : public ImageKeysKeyboard
{
public:
    struct Settings : KeySetSettings
    {
        /** Pixels of the widget; 0 measures the ratio on the first black key pressed. */
        int mBlackKeyHeight = 0;
    };

    /** Reads the key folders of `folder`; throws CException for a badly
        formed picture name (a position outside 1 to 8, a lower picture for a
        key without a lower part) or folders that do not give exactly the keys
        mMidiFirst to mMidiFirst + mNbKeys - 1. */
    EightPositionsKeyboard(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                           const Settings& settings, const std::string& folder);
    ~EightPositionsKeyboard() override;

    /** "param", "img-path", "midi-first" and "nb-keys" (required),
        "scale-keys-pos-x", "transparency" and "black-key-height". */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    CreateFromXML(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    void UpdateAfterChildrenLoading() override;
    /** Makes the keys in their container, orders and lays them out. */
    void InitAsynchronouslyAtTheEnd() override;
    /** Scales the container to the widget's width. */
    void LayoutChildren() override;
    /** A key lit or dark takes its position and changes its neighbours' above. */
    void OnToggleChanged(DeclarativeUI::SmartComponent* component) override;
    /** r = y / height (over the black key ratio of the height for a black
        key's first part), clamped to [1/127, 1], times 127. */
    int ComputeVelocity(bool blackKey, bool secondPart, const int& y, const int& height) override;

    void UpdateKeyPosition(unsigned note);

    EightPositionsKeyboardKey* GetKey(unsigned note) const;
    EightPositionsKeyboardKey* GetLowerKey(unsigned note) const;
    std::size_t GetKeyCount() const { return mKeys.size(); }
    DeclarativeUI::SmartComponent& GetContainer() { return mContainer; }
    int GetTotalWidth() const { return mTotalWidth; }
    float GetBlackKeyRatio() const { return mBlackKeyRatio; }

protected:
    const char* KindName() const override { return "EightPositionsKeyboard"; }
    KeyboardKey* NoteKey(unsigned note) const override { return GetKey(note); }
    /** Velocity of the key's colour and height (the black key ratio measured
        at the first press of a black key when not given). */
    int PressVelocity(KeyboardKey& key, int y) override;
    /** Velocity of the target's colour at the pointer's height on it. */
    int DragVelocity(const KeyboardKey& from, const KeyboardKey& target, juce::Point<int> position) const override;
    /** A drag changes key once the pointer has passed the point of the last change. */
    std::optional<int> DragMargin() const override { return 0; }

private:
    struct PositionKeyInfo
    {
        std::array<std::string, 8> lowerPaths;
        std::array<std::string, 8> upperPaths;
        std::array<int, 8> x{};
        std::array<int, 8> width{};
        std::array<int, 8> lowerHeight{};
        std::array<int, 8> upperHeight{};
        EightPositionsKeyboardKey* lowerKey = nullptr;
        EightPositionsKeyboardKey* upperKey = nullptr;
    };
    void FillMapKeysInfos(const std::string& folder);
    EightPositionsKeyboardKey* MakeKey(const std::string& name, unsigned note, unsigned paramId);
    /** The velocity of a point `y` pixels down a key `height` pixels tall. */
    int Velocity(bool black, int y, int height) const;
    void MeasureBlackKeyRatio(const EightPositionsKeyboardKey& key);
    void SetNeighbourOf(unsigned note, bool black, bool pressed);

    DeclarativeUI::IParameterControllerGenerator* mGenerator;
    std::map<unsigned, PositionKeyInfo> mKeys;
    Settings mSettings;
    float mFitScale = 1.0f;
    int mTotalWidth = -1;
    DeclarativeUI::SmartComponent mContainer;
    float mBlackKeyRatio = 1.0f;
    bool mBlackKeyRatioKnown = false;
};
} // namespace Quilvane::JuceQuilvaneLib
