#pragma once
// The slider that shows its value as text ("textslider"): the displayed
// value through the mapping with a unit and a number of decimals, value
// names, fixed texts for given positions and a prefix. A press arms it for
// typing; the first digit, minus sign or point opens an in-place editor over
// the text, Return writes the typed value, Escape or a press elsewhere closes
// the editor without a change.

#include "widgets/sliders/common/ISlider.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class TextSlider : public ISlider, public juce::TextEditor::Listener
{
public:
    TextSlider(const std::string& name, const ISliderAttribute& settings,
               DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<unsigned>& paramIds);
    ~TextSlider() override;

    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    void SetSpecificAttributes(const rapidxml::xml_node<>* node, DeclarativeUI::SShared& shared) override;
    const DeclarativeUI::AttributesMap& GetAttributesMap() const override;
    void UpdateAfterChildrenLoading() override;
    void UpdateViewFromModel(int index) override;
    void SetParamIdxToPaint(std::size_t index) override;
    void PaintBackground(juce::Graphics& g) override;
    void DrawValueSpan(juce::Graphics& g, juce::Colour first, juce::Colour second, bool mirrored, float start,
                       float length) override;
    void DrawValueMarker(juce::Graphics& g, juce::Colour first, juce::Colour second, int paramId,
                         float position) override;
    /** The marker text, or with "fuzzy-marker-span" the record's range as a
        bar under the text that fades from its low to its high end. */
    void DrawMarkerAt(juce::Graphics& g, const SliderMarkerRecord& record, juce::Colour first, juce::Colour second,
                      int paramId) override;
    bool HandleMouseEvent(int kind, const juce::MouseEvent& event, int& paramId) override;
    bool FeaturesHandleMouse() const override { return !mMouseDownOnText; }

    void mouseMove(const juce::MouseEvent& event) override;
    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;
    void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void focusGained(FocusChangeType cause) override;
    void focusLost(FocusChangeType cause) override;

    void textEditorTextChanged(juce::TextEditor& editor) override;
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed(juce::TextEditor& editor) override;
    void textEditorFocusLost(juce::TextEditor& editor) override;

    /** The selection corners of an armed slider, the icon and the disabled tint. */
    void PaintDecorations(juce::Graphics& g);
    void SetEditing(bool editing);
    bool IsEditing() const { return mIsEditing; }
    bool IsArmed() const { return mHasFocus && !mIsEditing; }
    std::string GetText() const override { return ADrawable::GetText(); }
    juce::TextEditor& GetEditor() { return *mTextEditor; }

    /** Classifies the painted parameter's value names for typed values. */
    void AnalyseValueNames();

    /** Characters a typed value may hold. */
    static constexpr const char* kNumberCharacters = "-0.123456789";

private:
    /** The position a typed number gives the painted parameter, in the
        parameter's direction; false when nothing should be written. */
    bool PositionOfTyped(const std::string& text, float& position);

    bool mDisplayTooltip = false;
    bool mDisplayMapping = true;
    bool mDisplayUnit = false;
    std::string mUnit;
    bool mDisplayParamText = false;
    bool mShowTextEditorOnClick = false;
    std::vector<TooltipEntry> mTooltipEntries;
    unsigned mPrecisionDisplayed = 3;
    /** Kept for the attribute map; the displayed precision does not follow it. */
    bool mAdaptPrecision = false;
    std::unique_ptr<juce::TextEditor> mTextEditor;
    bool mIsEditing = false;
    bool mHasFocus = false;
    bool mKbdEditable = true;
    bool mValueNamesNumeric = false;
    int mValueNamesOrder = 0;
    std::map<float, std::string> mTextForValue;
    float mSpanHeight = 0.2f;
    bool mRoundedSpan = false;
    bool mBipolarSpanEqualThickness = false;
    bool mValueMarker = false;
    bool mFuzzyMarkerSpan = false;
    bool mDisplayArrows = false;
    juce::Colour mArrowsColour{0x00000000u};
    juce::Colour mArrowsHoverColour{0x00FFFFFFu};
    juce::Font mArrowsFont;
    std::string mArrowIcon;
    float mArrowsSize = -1.0f;
    bool mMouseDownOnText = false;
    std::string mTextPrefix;
};
} // namespace Quilvane::JuceQuilvaneLib
