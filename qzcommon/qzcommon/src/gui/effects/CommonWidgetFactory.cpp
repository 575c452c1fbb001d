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
#include "qzcommon/src/gui/effects/MultiDistScreen.h"
#include "qzcommon/src/gui/effects/PitchShiftDelayScreen.h"
#include "qzcommon/src/gui/effects/ReverbScreen.h"
#include "qzcommon/src/gui/effects/StereoPanScreen.h"
#include "qzcommon/src/gui/effects/UnisonScreen.h"
#include "qzcommon/src/gui/effects/WaveFolderScreen.h"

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
    return nullptr;
}
} // namespace Quilvane::JuceQuilvaneLib::QzCommon
