#pragma once
// Fixtures of the tests that use the browser controller through its core
// (IBrowserCore): a controller filled on the calling thread, the tags it keeps,
// and a manager that answers with it; the preset trees and readers come from
// PresetFolderTestSupport.h.

#include "PresetFolderTestSupport.h"

#include "Preset/IPresetManager.h"
#include "PresetBrowser/FilterControllers.h"
#include "PresetBrowser/IBrowserCore.h"
#include "PresetBrowser/PresetBrowserModel.h"
#include "PresetBrowser/TagsAndPlaylists.h"

#include <memory>
#include <string>
#include <vector>

namespace browsertest
{
using Quilvane::JuceQuilvaneLib::IBrowserCore;
using Quilvane::JuceQuilvaneLib::PresetBrowserController;
static_assert(kFixtureProductKey == IBrowserCore::kProductKey);

/** A controller over the database for the product "Orvella", answering to the manager. */
inline std::unique_ptr<IBrowserCore> MakeController(const std::string& database,
                                                    Quilvane::JuceQuilvaneLib::IPresetManager* manager = nullptr)
{
    return Quilvane::JuceQuilvaneLib::MakeBrowserController(database, manager, std::vector<std::string>{"Orvella"});
}

/** A controller that fills synchronously on the calling thread. */
inline std::unique_ptr<IBrowserCore> FillCoreNow(const std::string& database)
{
    std::unique_ptr<IBrowserCore> controller = MakeController(database);
    controller->Initialize(true, false, false);
    return controller;
}

/** Leaves only these of the fill's built-in tags in the database (menus list every row). */
inline void KeepOnlyTags(IBrowserCore& controller, const std::vector<std::string>& names)
{
    Quilvane::JuceQuilvaneLib::SqlValues values;
    std::string marks;
    for (const std::string& name : names)
    {
        values.emplace_back(name);
        marks += marks.empty() ? "?" : ", ?";
    }
    controller.GetModel().GetDatabase().ExecuteBound("DELETE FROM Tags_V2 WHERE name NOT IN (" + marks + ")", values);
    controller.GetTags()->GetVisibleTags();
}

/** The library's own manager, answering with the browser controller a test gives it. */
class ManagerWithBrowser : public Quilvane::JuceQuilvaneLib::BasicPresetManager
{
public:
    PresetBrowserController* GetBrowserController() const override
    {
        return mBrowser != nullptr ? mBrowser->AsController() : nullptr;
    }
    IBrowserCore* mBrowser = nullptr;
};
} // namespace browsertest
