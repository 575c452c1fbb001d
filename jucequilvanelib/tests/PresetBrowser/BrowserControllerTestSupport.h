#pragma once
// Fixtures of the browser controller tests: a controller filled on the calling
// thread, the tags it keeps, and a manager that answers with it; the preset
// trees and readers come from PresetFolderTestSupport.h.

#include "PresetFolderTestSupport.h"

#include "Preset/IPresetManager.h"
#include "PresetBrowser/PresetBrowserController.h"

#include <memory>
#include <string>
#include <vector>

namespace browsertest
{
using Quilvane::JuceQuilvaneLib::PresetBrowserController;
static_assert(kFixtureProductKey == PresetBrowserController::kProductKey);

/** A controller that fills synchronously on the calling thread. */
inline std::unique_ptr<PresetBrowserController> FillNow(const std::string& database)
{
    auto controller = std::make_unique<PresetBrowserController>(database, nullptr, std::vector<std::string>{"Orvella"});
    controller->Initialize(true, false, false);
    return controller;
}

/** Leaves only these of the fill's built-in tags in the database (menus list every row). */
inline void KeepOnlyTags(PresetBrowserController& controller, const std::vector<std::string>& names)
{
    Quilvane::JuceQuilvaneLib::SqlValues values;
    std::string marks;
    for (const std::string& name : names)
    {
        values.emplace_back(name);
        marks += marks.empty() ? "?" : ", ?";
    }
    controller.GetModel().GetDatabase().ExecuteBound("DELETE FROM Tags_V2 WHERE name NOT IN (" + marks + ")", values);
    controller.mTagsController->GetVisibleTags();
}

/** The library's own manager, answering with the browser controller a test gives it. */
class ManagerWithBrowser : public Quilvane::JuceQuilvaneLib::BasicPresetManager
{
public:
    PresetBrowserController* GetBrowserController() const override { return mBrowser; }
    PresetBrowserController* mBrowser = nullptr;
};
} // namespace browsertest
