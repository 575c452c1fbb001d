#pragma once
// What the editor views' tests share: the builder tests' toolkit set-up and
// fakes (the views' tests run in a virtual X server), a builder over a root
// view, a synthetic click, and helpers that run the toolkit's message loop
// until a condition holds.

#include "../Builder/BuilderTestSupport.h"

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

/** Installs the lenient X error handler once the toolkit is up. */
class XErrorsEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { IgnoreXErrors(); }
};

// After the builder tests' toolkit environment, which this header includes first.
inline const bool kXErrorsRegistered = (::testing::AddGlobalTestEnvironment(new XErrorsEnvironment), true);

using buildertest::DataFolder;
using buildertest::FakeMidiLayout;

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

/** The builder tests' preset manager with a product information record. */
class FakePresetManager : public buildertest::FakePresetManager
{
public:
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

/** A click released at `position` (in the component's coordinates). */
inline juce::MouseEvent ClickAt(juce::Component& component, juce::Point<float> position)
{
    const juce::Time now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position, juce::ModifierKeys(), 0.0f,
                            0.0f, 0.0f, 0.0f, 0.0f, &component, &component, now, position, now, 1, false);
}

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
