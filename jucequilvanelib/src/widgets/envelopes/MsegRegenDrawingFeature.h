#pragma once
// Three tools over a multi-point envelope editor: a drawing tool ("Drawing
// Tool" selects a shape that a press and drag paints column by column into
// the editor's grid), an eraser (a right-button drag spans a box; its
// release removes the points inside, never point 0) and regeneration ("Regen
// On" takes a snapshot of the levels and draws a random target for each;
// "Regen Amount" moves every level from its snapshot toward its target).
// Everything else is the editor's.

#include "widgets/envelopes/BasicMultiPointEnvelopEditor.h"
#include "widgets/envelopes/LoopableMultipointEnvelopEditor.h"

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
template <class Editor>
class MsegRegenDrawingFeature : public Editor, public IMultiPointEnvelopeEditor::EnvelopeListener
{
public:
    MsegRegenDrawingFeature(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                            const std::vector<unsigned>& paramIds);
    ~MsegRegenDrawingFeature() override;

    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void UpdateAfterChildrenLoading() override;
    void PaintHighlight(juce::Graphics& g) override;
    void SetEditorAttributes(const DeclarativeUI::ParametersAttributes& declaration, const rapidxml::xml_node<>* node,
                             DeclarativeUI::SShared& shared) override;
    using Editor::SetEditorAttributes;
    void UpdateViewFromModel(int index) override;

    void OnPointInserted(int index) override;
    bool OnPointRemoved(int index) override;
    void OnPointPlaced(DraggablePoint& handle, int index) override;

    /** Paints the tool's shape into the column under (x, y). */
    void DrawAt(int x, int y);
    /** The envelope's y at X on segment i (handle centres and bend). */
    float EnvelopeAt(float X, int i) const;

    int mRegenOnIdx = -1;
    int mRegenAmountIdx = -1;
    int mDrawingToolIdx = -1;
    bool mRegenOn = false;
    float mRegenAmount = 0.0f;
    std::vector<float> mSnapshot;
    std::vector<float> mTargets;
    std::mt19937 mRandom;
    int mTool = 0;
    std::vector<juce::Point<int>> mPositions;
    int mLastColumn = -1;
    std::vector<unsigned> mColumnPoints;
    juce::Rectangle<int> mEraserBox;
    juce::Colour mCursorColour{0xFFFFFFFFu};

private:
    juce::Point<int> PositionOf(int index) const;
    void ShowToolCursor();
    juce::MouseCursor MakeCursor(juce::juce_wchar glyph) const;

    std::unique_ptr<juce::MouseCursor> mPencilCursor;
    std::unique_ptr<juce::MouseCursor> mEraserCursor;
};

extern template class MsegRegenDrawingFeature<BasicMultiPointEnvelopEditor>;
extern template class MsegRegenDrawingFeature<LoopableMultipointEnvelopEditor>;
} // namespace Quilvane::JuceQuilvaneLib
