#pragma once
// The parameter-bound envelope editor with a loop: a loop start and a loop
// end point, each a parameter ("Loop Start", "Sustain Point"), shown as two
// draggable pins with the region between them while the loop display
// parameter ("Display Sust Point") is on, or else as a sustain point drawn
// with its image. Insertions and removals keep the loop on the same points;
// a dragged pin snaps to the nearest point; a double click makes a point the
// sustain point.

#include "widgets/envelopes/BasicMultiPointEnvelopEditor.h"
#include "widgets/envelopes/LooperPin.h"

#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class LoopableMultipointEnvelopEditor : public BasicMultiPointEnvelopEditor,
                                        public LooperPin::Owner,
                                        public LooperPinAttributes
{
public:
    LoopableMultipointEnvelopEditor(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                    const std::vector<unsigned>& paramIds);
    ~LoopableMultipointEnvelopEditor() override;

    /** The "loopablemultisegment" creator. */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    void UpdateAfterChildrenLoading() override;
    void PaintHighlight(juce::Graphics& g) override;
    void LayoutChildren() override;
    int InsertPoint(int x, int y, bool write, float curveBefore, float curveAfter) override;
    void RemovePoint(int i, bool write) override;
    void SetPointCount(int count) override;
    void OnPointDoubleClicked(DraggablePoint* point, int index, const juce::MouseEvent& event) override;
    void EmitPointMoved(int i) override;
    void SetEditorAttributes(const DeclarativeUI::ParametersAttributes& declaration, const rapidxml::xml_node<>* node,
                             DeclarativeUI::SShared& shared) override;
    using BasicMultiPointEnvelopEditor::SetEditorAttributes;
    void OnParamChanged(int index) override;
    void SetDisplayState(int state) override;

    void PinPressed(int pinKind) override;
    void PinReleased(int pinKind) override;
    void PinDragged(int pinKind, int x, int y) override;
    virtual void LoopEndChanged();
    /** Makes a point the loop end (the sustain point while the loop is not shown). */
    virtual void SetLoopEnd(int index, bool write);
    void ShowLoop(bool on);

    /** Puts a pin at its point (start: left edge on the point, end: right edge). */
    void PlaceStartPin();
    void PlaceEndPin();
    /** The last index the loop end may take. */
    int LastLoopEnd() const;

    std::unique_ptr<LooperPin> mStartPin;
    std::unique_ptr<LooperPin> mEndPin;
    int mDraggedPin = -1;
    /** Entries of the loop parameters in the parameter list (-1: not declared). */
    int mLoopStartParamIdx = -1;
    int mLoopEndParamIdx = -1;
    int mLoopDisplayParamIdx = -1;
    int mLoopStart = 0;
    int mLoopEnd = 1;
    bool mLoopShown = false;

private:
    void PinSquare(LooperPin& pin);
    /** A loop write: only to a declared loop parameter. */
    void WriteLoopIndex(int entry, int point);
};
} // namespace Quilvane::JuceQuilvaneLib
