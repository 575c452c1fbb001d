// The curve and pad editors' tags.

#include "DeclarativeUI/WidgetFactory.h"
#include "widgets/curves/BasicCurveEditor.h"
#include "widgets/curves/CurveEditor.h"
#include "widgets/curves/CurveSmallView.h"
#include "widgets/curves/EnvelopeEditor.h"
#include "widgets/curves/EnvelopeMixer.h"
#include "widgets/curves/GraduationComponent.h"
#include "widgets/curves/MatrixHighlight.h"
#include "widgets/curves/MatrixLine.h"
#include "widgets/curves/ModulationCurve.h"
#include "widgets/curves/Ribbon.h"
#include "widgets/curves/VocalFilterComponentXY.h"
#include "widgets/curves/XYPad.h"
#include "widgets/curves/XYParameterPin.h"

namespace Quilvane::JuceQuilvaneLib
{
void RegisterCurveEditorWidgets(DeclarativeUI::WidgetRegistry& registry)
{
    using DeclarativeUI::WidgetRegistry;
    registry.Register("xypad", {WidgetRegistry::Adapt(&XYPad::Create)});
    registry.Register("xyparameterpin", {WidgetRegistry::Adapt(&XYParameterPin::Create)});
    registry.Register("vocalfilter", {WidgetRegistry::Adapt(&VocalFilterComponentXY::Create)});
    registry.Register("graduation", {WidgetRegistry::Adapt(&GraduationComponent::Create)});
    registry.Register("ribbon", {WidgetRegistry::Adapt(&Ribbon::Create)});
    registry.Register("curve-small-view", {WidgetRegistry::Adapt(&CurveSmallView::Create)});
    registry.Register("curve-editor", {WidgetRegistry::Adapt(&CurveEditor::Create)});
    registry.Register("matrixline", {WidgetRegistry::Adapt(&MatrixLine::Create)});
    registry.Register("matrixhighlight", {WidgetRegistry::Adapt(&MatrixHighlight::Create)});
    registry.Register("envelopeeditor", {WidgetRegistry::Adapt(&EnvelopeEditor::Create)});
    registry.Register("envelopemixer", {WidgetRegistry::Adapt(&EnvelopeMixer::Create)});
    registry.Register("basiccurveeditor", {WidgetRegistry::Adapt(&BasicCurveEditor::Create)});
    registry.Register("modulation-curve", {WidgetRegistry::Adapt(&ModulationCurve::Create)});
}
} // namespace Quilvane::JuceQuilvaneLib
