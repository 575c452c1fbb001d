#include "VST3/standins/PresetServices.h"

#include "VST3/BaseController.h"

#include "PresetBrowser/PresetBrowserModel.h"

#include "CLog.h"
#include "stlutils.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace Quilvane::JuceQuilvaneLib
{
PresetBrowserController::PresetBrowserController(const std::string& databasePath,
                                                 WrapperLib::PresetManager* presetManager,
                                                 std::vector<std::string> instruments)
    : mDatabasePath(databasePath), mModel(std::make_unique<PresetBrowserModel>()), mPresetManager(presetManager),
      mInstruments(std::move(instruments))
{
    if (!mDatabasePath.empty())
        mModel->OpenDatabase(mDatabasePath);
}

PresetBrowserController::~PresetBrowserController() = default;

void PresetBrowserController::Initialize(bool withInstruments, bool populate, bool third)
{
    (void)withInstruments;
    (void)third;
    mPopulate = populate;
    mInitialized = true;
}
} // namespace Quilvane::JuceQuilvaneLib
