#include "qzcommon/src/gui/effects/CommonWidgetFactory.h"

#include "qz11common/src/gui/ArpGateVisualizer.h"
#include "qz11common/src/gui/ArpKeyboard.h"
#include "qz11common/src/gui/ArpRhythmVisualizer.h"
#include "qz11common/src/gui/SourcePanel.h"
#include "qzcommon/src/gui/effects/BitCrusherScreen.h"
#include "qzcommon/src/gui/effects/CompressorScreen.h"
#include "qzcommon/src/gui/effects/DelayScreen.h"
#include "qzcommon/src/gui/effects/DriveScreen.h"
#include "qzcommon/src/gui/effects/FlangerScreen.h"
#include "qzcommon/src/gui/effects/Jun6ChorusScreen.h"
#include "qzcommon/src/gui/effects/MultiBandCompScreen.h"
#include "qzcommon/src/gui/effects/MultiDistScreen.h"
#include "qzcommon/src/gui/effects/PitchShiftDelayScreen.h"
#include "qzcommon/src/gui/effects/ReverbScreen.h"
#include "qzcommon/src/gui/effects/StereoPanScreen.h"
#include "qzcommon/src/gui/effects/UnisonScreen.h"
#include "qzcommon/src/gui/effects/WaveFolderScreen.h"
#include "qzcommon/src/gui/wavetable/WTFrameVisualizer.h"

#include "DeclarativeUI/SampleMemory.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include <climits>

#include <string_view>

namespace Quilvane::JuceQuilvaneLib::QzCommon
{
namespace
{
std::string_view TagOf(const rapidxml::xml_node<>* element)
{
    if (element == nullptr || element->name() == nullptr)
        return {};
    return {element->name(), element->name_size()};
}
} // namespace

std::unique_ptr<DeclarativeUI::SmartComponent>
CreateCommonWidget(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared)
{
    const std::string_view tag = TagOf(element);
    if (tag == "arp-rhythm-visualizer")
        return ArpRhythmVisualizer::Create(element, name, shared);
    if (tag == "arp-gate-visualizer")
        return ArpGateVisualizer::Create(element, name, shared);
    if (tag == "arp-keyboard")
        return ArpKeyboard::Create(element, name, shared);
    if (tag == "source-panel")
        return SourcePanel::Create(element, name, shared);
    return CreateFXScreen(element, name, shared);
}

std::unique_ptr<DeclarativeUI::SmartComponent> CreateFXScreen(const rapidxml::xml_node<>* element,
                                                              const std::string& name, DeclarativeUI::SShared& shared)
{
    using Creator = std::unique_ptr<DeclarativeUI::SmartComponent> (*)(const rapidxml::xml_node<>*, const std::string&,
                                                                       DeclarativeUI::SShared&);
    struct Screen
    {
        const std::string& mTag;
        Creator mCreate;
    };
    // Each screen class owns its tag; the first equal one wins.
    // clang-format off
    static const Screen screens[] = {
        {MultiBandCompScreen::kTag, &MultiBandCompScreen::Create},
        {StereoPanScreen::kTag, &StereoPanScreen::Create},
        {DriveScreen::kTag, &DriveScreen::Create},
        {MultiDistScreen::kTag, &MultiDistScreen::Create},
        {BitCrusherScreen::kTag, &BitCrusherScreen::Create},
        {WaveFolderScreen::kTag, &WaveFolderScreen::Create},
        {CompressorScreen::kTag, &CompressorScreen::Create},
        {DelayScreen::kTag, &DelayScreen::Create},
        {PitchShiftDelayScreen::kTag, &PitchShiftDelayScreen::Create},
        {FlangerScreen::kTag, &FlangerScreen::Create},
        {Jun6ChorusScreen::kTag, &Jun6ChorusScreen::Create},
        {ReverbScreen::kTag, &ReverbScreen::Create},
        {UnisonScreen::kTag, &UnisonScreen::Create},
    };
    // clang-format on
    const std::string_view tag = TagOf(element);
    for (const Screen& screen : screens)
        if (tag == screen.mTag)
            return screen.mCreate(element, name, shared);
    if (tag == WTFrameVisualizer::kTag)
        return CreateFrameView(element, name, shared);
    return nullptr;
}

std::unique_ptr<DeclarativeUI::SmartComponent> CreateFrameView(const rapidxml::xml_node<>* element,
                                                               const std::string& name, DeclarativeUI::SShared& shared)
{
    // The memory whose slot the view shows: the first of the builder's with the "memory-index" given.
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    const rapidxml::xml_attribute<>* index = element->first_attribute("memory-index");
    if (index == nullptr && style != nullptr)
        index = style->first_attribute("memory-index");
    XMLUtils::RequireAttribute(index, __FILE__, __LINE__, "memory-index");
    const int wanted = XMLUtils::GetIntAttributeMax("memory-index", element, style, shared, 0, INT_MAX);
    DeclarativeUI::MultiSampleMemory* memory = nullptr;
    for (DeclarativeUI::ISampleMemory* candidate : shared.mSampleMemories)
        if (candidate != nullptr && candidate->GetMemoryIndex() == wanted)
        {
            memory = dynamic_cast<DeclarativeUI::MultiSampleMemory*>(candidate);
            break;
        }
    return WTFrameVisualizer::Create(element, name, memory, shared);
}
} // namespace Quilvane::JuceQuilvaneLib::QzCommon
