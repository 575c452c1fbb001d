#pragma once
// Fixtures of the browser controller tests that use the whole controller: a
// controller filled on the calling thread; the core's fixtures (the tags it
// keeps, a manager that answers with it) come from BrowserCoreTestSupport.h.

#include "BrowserCoreTestSupport.h"

#include "PresetBrowser/PresetBrowserController.h"

#include <memory>
#include <string>
#include <vector>

namespace browsertest
{
using Quilvane::JuceQuilvaneLib::PresetBrowserController;

/** A controller that fills synchronously on the calling thread. */
inline std::unique_ptr<PresetBrowserController> FillNow(const std::string& database)
{
    auto controller = std::make_unique<PresetBrowserController>(database, nullptr, std::vector<std::string>{"Orvella"});
    controller->Initialize(true, false, false);
    return controller;
}
} // namespace browsertest
