#pragma once
// What the editor views' tests share: the toolkit set up once per program
// (the tests run in a virtual X server), fakes of the builder's preset
// manager and MIDI layout, a builder over a root view, and helpers that run
// the toolkit's message loop until a condition holds.

#include "DeclarativeUI/BaseView.h"
#include "DeclarativeUI/UIBuilder.h"
#include "DeclarativeUI/ViewComp.h"

#include "LogLinesCapture.h"
#include "Resources.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace viewstest
{
namespace ui = Quilvane::JuceQuilvaneLib::DeclarativeUI;

/** The toolkit leaves X errors to the host when it is a plug-in, and Xlib's
    own handler ends the process. The virtual X server runs no window manager,
    whose atoms the toolkit sometimes sets by a null id: such errors are
    reported and ignored here, as a host does. */
inline void IgnoreXErrors()
{
    using Handler = int (*)(void*, void*);
    using SetHandler = Handler (*)(Handler);
    void* x11 = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (x11 == nullptr)
        x11 = ::dlopen("libX11.so.6", RTLD_NOW);
    if (x11 == nullptr)
        return;
    if (auto set = reinterpret_cast<SetHandler>(::dlsym(x11, "XSetErrorHandler")))
        set(+[](void*, void* event) {
            // The leading fields of Xlib's XErrorEvent.
            struct ErrorFields
            {
                int mType;
                void* mDisplay;
                unsigned long mResource;
                unsigned long mSerial;
                unsigned char mErrorCode;
                unsigned char mRequestCode;
            };
            const auto* fields = static_cast<const ErrorFields*>(event);
            std::fprintf(stderr, "X error %d (request %d) ignored\n", fields->mErrorCode, fields->mRequestCode);
            return 0;
        });
}

class ToolkitEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        mToolkit = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        IgnoreXErrors();
    }
    void TearDown() override { mToolkit.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> mToolkit;
};

inline const bool kToolkitRegistered = (::testing::AddGlobalTestEnvironment(new ToolkitEnvironment), true);

inline std::string DataFolder()
{
    return std::string(ORVELLA_TEST_DATA_DIR) + "/";
}

/** Runs the message loop for `milliseconds`. */
inline void RunMessageLoop(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

/** Runs the message loop until the condition holds or `timeoutMs` passed;
    the condition's last answer. */
inline bool RunMessageLoopUntil(const std::function<bool()>& condition, int timeoutMs = 10000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return condition();
        RunMessageLoop(10);
    }
    return true;
}

class FakePresetManager : public ui::IUIPresetManager
{
public:
    bool GetSlotPreference(int, const std::string&, std::string&) override { return false; }
    void SetSlotPreference(int, const std::string&, const std::string&, bool) override {}
    const std::vector<std::string>* GetInstrumentVariations() override { return nullptr; }
    bool IsSoundDesignerMode() override { return false; }
    bool GetProductInfo(std::string& json, int catalogIndex) override
    {
        mAskedIndex = catalogIndex;
        if (!mHasProductInfo)
            return false;
        json = mProductInfo;
        return true;
    }

    bool mHasProductInfo = false;
    std::string mProductInfo;
    int mAskedIndex = -1;
};

class FakeMidiLayout : public ui::IMidiAssignmentLayout
{
public:
    bool CheckMidiAssignmentConfig(int, int) override { return true; }
};

/** A root view, a builder over it and (on demand) a base view holding both. */
class ViewsFixture : public ::testing::Test
{
protected:
    ViewsFixture() : mLog({"gui", "init", "timing", "description", "internal"})
    {
        Quilvane::Resources::GetInstance()->SetResourcesFolder(DataFolder());
        mRoot = std::make_unique<ui::ViewComp>("View Component");
        mRoot->setSize(400, 300);
        mBuilder = std::make_unique<ui::UIBuilder>(&mPresets, &mMidi, mRoot.get(), 0);
    }

    ~ViewsFixture() override
    {
        mView.reset();
        mBuilder.reset();
        mRoot.reset();
    }

    /** Builds data/<file> into the root; the build's answer. */
    bool Build(const std::string& file) { return mBuilder->BuildUI(DataFolder() + file, "", "", true, nullptr); }

    /** A base view of the builder and the root, sized like the root; the root
        is put into it. */
    ui::BaseView& MakeBaseView(bool guiLoaded = true)
    {
        mView = std::make_unique<ui::BaseView>(mBuilder.get(), mRoot.get(), guiLoaded);
        mView->setSize(mRoot->getWidth(), mRoot->getHeight());
        mRoot->SetBaseView(mView.get());
        return *mView;
    }

    testsupport::LogLinesCapture mLog;
    FakePresetManager mPresets;
    FakeMidiLayout mMidi;
    std::unique_ptr<ui::ViewComp> mRoot;
    std::unique_ptr<ui::UIBuilder> mBuilder;
    std::unique_ptr<ui::BaseView> mView;
};
} // namespace viewstest
