#include "PresetBrowser/gui/PresetBrowserResultList.h"

#include "DeclarativeUI/BuilderServices.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Preset/IPresetManager.h"
#include "PresetBrowser/IBrowserCore.h"
#include "PresetBrowser/PresetBrowserModel.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include <climits>
#include <stdexcept>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr int kIntMax = INT_MAX;
} // namespace

std::unique_ptr<DeclarativeUI::SmartComponent> PresetBrowserResultList::Create(const rapidxml::xml_node<>* element,
                                                                               const std::string& name,
                                                                               DeclarativeUI::SShared& shared,
                                                                               DeclarativeUI::IUIPresetManager* presets)
{
    namespace X = ::XMLUtils;
    const SResultListInfos infos = ReadStyleAttributes(element, "presetbrowserresultlist " + name, shared);
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    ColumnsToDisplay columns = 2;
    if (X::GetBoolAttribute("display-only-preset-name", element, style, shared, false))
        columns = 0;
    else if (X::GetBoolAttribute("display-only-two-columns", element, style, shared, false))
        columns = 1;
    auto* manager = dynamic_cast<IPresetManager*>(presets);
    IBrowserCore* browser = CoreOf(&RequireBrowserController(manager));
    auto controller = std::make_unique<PresetsResultListController>(browser, &browser->GetModel());
    auto list = std::make_unique<PresetBrowserResultList>(name, std::move(controller), infos, columns,
                                                          juce::Colour(0xFFFFFFFFu), std::string());
    list->SetTracksCurrentPreset(manager->TracksCurrentPresetInList());
    list->SetFavoriteX(X::GetIntAttributeMax("favorite-x", element, style, shared, -1, kIntMax));
    list->LayoutChildren();
    const auto playlists = shared.mNumericConstants.find("IS_USING_PLAYLISTS");
    list->SetPlaylistUse(playlists == shared.mNumericConstants.end() || playlists->second == 1.0);
    list->SetFeaturedIconOffset(X::GetIntAttributeMax("featured-icon-middle-offset-x", element, style, shared,
                                                      list->GetFeaturedIconOffset(), kIntMax));
    return list;
}

int PresetBrowserResultList::GetCurrentPresetRow() const
{
    IBrowserCore* browser = GetBrowser();
    if (!mTracksCurrentPreset || browser == nullptr)
        return -1;
    PresetBrowserModel& model = browser->GetModel();
    const std::string key = model.GetPresetKeyFromPath(model.mCurrentPath);
    if (key.empty())
        return -1;
    for (std::size_t i = 0; i < model.mRows.size(); ++i)
        if (std::to_string(model.mRows[i].mKey) == key)
            return static_cast<int>(i);
    return -1;
}

void PresetBrowserResultList::ShowAndFocus()
{
    setVisible(true);
    grabKeyboardFocus();
}

std::unique_ptr<DeclarativeUI::SmartComponent>
PresetBrowserResultListHeader::Create(const rapidxml::xml_node<>* element, const std::string& name,
                                      DeclarativeUI::SShared& shared)
{
    namespace X = ::XMLUtils;
    const SResultListInfos infos =
        ResultList::ReadStyleAttributes(element, "presetbrowserresultlistheader " + name, shared);
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    auto header = std::make_unique<PresetBrowserResultListHeader>(name, infos);
    header->SetTwoColumns(
        X::GetBoolAttribute("display-only-two-columns", element, style, shared, header->IsTwoColumns()));
    header->SetFeaturedIconOffset(X::GetIntAttributeMax("featured-icon-middle-offset-x", element, style, shared,
                                                        header->GetFeaturedIconOffset(), kIntMax));
    return header;
}
} // namespace Quilvane::JuceQuilvaneLib
