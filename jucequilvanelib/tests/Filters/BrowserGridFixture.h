// A grid fixture over a browser controller: a scan fills a database in a
// scratch folder from four presets in three banks (two factory, one user),
// the GUI is built and the test's browser view of it becomes the
// controller's view.
#pragma once

#include "BrowserCoreTestSupport.h"
#include "FilterGridTestSupport.h"

#include "ScratchFolder.h"

#include <functional>
#include <memory>
#include <string>
#include "PresetBrowser/BrowserViewState.h"

namespace gridtest
{
template <class View>
class BrowserGridFixture : public GridFixture
{
protected:
    /** extraPresets writes further presets into the folder before the scan. */
    BrowserGridFixture(const std::string& scratchName, const std::string& guiFile,
                       const std::function<void(const std::string&)>& extraPresets = {})
        : mFolder(testsupport::FreshScratchFolder(scratchName)), mDatabase(mFolder + "/db.db3")
    {
        using browsertest::WritePreset;
        WritePreset(mFolder, "Orvella/Factory", "Factory", "Deep Sub");
        WritePreset(mFolder, "Orvella/Factory", "Factory", "Soft Keys", {"Teo Vantini", "Keys", "Bells", true, {}});
        WritePreset(mFolder, "Orvella/Factory", "Tidal Glass", "Glass Keys",
                    {"Teo Vantini", "Keys", "Mallets", true, {}});
        WritePreset(mFolder, "Orvella/User", "My Bank", "Night Pad", {"Someone", "Pad", "Evolving Pad", false, {}});
        if (extraPresets)
            extraPresets(mFolder);
        mBrowser = browsertest::FillCoreNow(mDatabase);
        mBrowser->EnsureFilterListsEnabled();
        EXPECT_TRUE(Build(guiFile)) << mBuilder->GetBuildError();
        mView = std::make_unique<View>(*mBuilder);
        mBrowser->setBrowserComponent(mView.get());
    }
    ~BrowserGridFixture() override { ReleaseBrowser(); }

    /** Detaches the view and destroys the GUI, the view and the controller
        (again: nothing). A fixture whose own members the controller uses
        calls it first. */
    void ReleaseBrowser()
    {
        if (mBrowser != nullptr)
            mBrowser->View().ClearBrowserView();
        if (mRoot != nullptr && mRoot->isOnDesktop())
            mRoot->removeFromDesktop();
        mBuilder.reset();
        mRoot.reset();
        mView.reset();
        mBrowser.reset();
    }

    std::string mFolder;
    std::string mDatabase;
    std::unique_ptr<browsertest::IBrowserCore> mBrowser;
    std::unique_ptr<View> mView;
};
} // namespace gridtest
