// The note editors' tags: the step piano roll, the velocity roll and the note
// ruler, and the first-generation editors that older layouts select.

#include "DeclarativeUI/UIBuilder.h"
#include "DeclarativeUI/WidgetFactory.h"
#include "widgets/curves/VelocityCurveEditor.h"
#include "widgets/rulers/PianoRuler.h"
#include "widgets/sequencers/PianoRoll.h"
#include "widgets/sequencers/VelocityRollWithFloatParams.h"
#include "widgets/filterscreens/ParamEQ.h"
#include "widgets/firstgeneration/DeprecatedParamEQ.h"
#include "widgets/firstgeneration/DeprecatedVelocityCurveEditor.h"

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
/** The velocity curve editor the builder's first-generation setting selects. */
std::unique_ptr<DeclarativeUI::SmartComponent>
CreateVelocityCurveEditor(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared,
                          DeclarativeUI::IUIPresetManager* presets, DeclarativeUI::UIBuilder& builder)
{
    // The first-generation editor when the GUI file asks for it, else the one on the curve handles.
    if (!builder.UsesFirstGenerationEditors())
        return VelocityCurveEditor::Create(element, name, presets, shared);
    return DeprecatedVelocityCurveEditor::Create(element, name, shared, presets);
}

/** The equaliser editor the builder's first-generation setting selects. */
std::unique_ptr<DeclarativeUI::SmartComponent> CreateParamEQ(const rapidxml::xml_node<>* element,
                                                             const std::string& name, DeclarativeUI::SShared& shared,
                                                             DeclarativeUI::IUIPresetManager* /*presets*/,
                                                             DeclarativeUI::UIBuilder& builder)
{
    // The first-generation four-band editor when the GUI file asks for it, else the five-band one.
    if (!builder.UsesFirstGenerationEditors())
        return ParamEQ::Create(element, name, shared);
    return DeprecatedParamEQ::Create(element, name, shared);
}
} // namespace

void RegisterNoteEditorWidgets(DeclarativeUI::WidgetRegistry& registry)
{
    using DeclarativeUI::WidgetRegistry;
    registry.Register("pianoroll", {WidgetRegistry::Adapt(&PianoRoll::Create)});
    registry.Register("velocityroll", {WidgetRegistry::Adapt(&VelocityRollWithFloatParams::Create)});
    registry.Register("pianoruler", {WidgetRegistry::Adapt(&PianoRuler::Create)});
    registry.Register("velocitycurveeditor", {WidgetRegistry::Adapt(&CreateVelocityCurveEditor)});
    registry.Register("param-eq", {WidgetRegistry::Adapt(&CreateParamEQ)});
}
} // namespace Quilvane::JuceQuilvaneLib
