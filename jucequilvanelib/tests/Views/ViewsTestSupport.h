#pragma once
// What the editor views' tests share: the builder tests' toolkit set-up and
// fakes, the window-manager atoms of the bare virtual X server they run on
// (BareXServer.h), a builder over a root view, a synthetic click, and helpers
// that run the toolkit's message loop until a condition holds.

#include "../Builder/BuilderTestSupport.h"

#include "DeclarativeUI/BaseView.h"
#include "DeclarativeUI/UIBuilder.h"
#include "DeclarativeUI/ViewComp.h"

#include "BareXServer.h"
#include "LogLinesCapture.h"
#include "Resources.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace viewstest
{
namespace ui = Quilvane::JuceQuilvaneLib::DeclarativeUI;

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
