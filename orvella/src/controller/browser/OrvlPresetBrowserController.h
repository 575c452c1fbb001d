#pragma once
// The product's preset browser controller: behaves exactly as the framework's;
// the product's preset toolbar accepts only a browser controller of this class.

#include "PresetBrowser/PresetBrowserController.h"

namespace Quilvane::JuceQuilvaneLib
{
class OrvlPresetBrowserController : public PresetBrowserController
{
public:
    using PresetBrowserController::PresetBrowserController;
};
} // namespace Quilvane::JuceQuilvaneLib
