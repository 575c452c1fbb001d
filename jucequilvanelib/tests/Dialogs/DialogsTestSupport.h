#pragma once
// What the dialogs' tests share: the views' fixture (a root view and a
// builder over it, the message loop helpers) on the dialogs' fixtures, the
// build-error check, clicks and keys as the toolkit reports them, and a
// window on the virtual X server for the tests that need the keyboard focus.

#include "../Views/ViewsTestSupport.h"

#include "widgets/buttons/Button.h"
#include "widgets/text/PopupControls.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace dialogstest
{
using namespace viewstest;
namespace jql = Quilvane::JuceQuilvaneLib;

/** The toolkit's report of a click on `component` (released where pressed). */
inline void Click(juce::Component& component)
{
    component.mouseUp(ClickAt(component, {2.0f, 2.0f}));
}

inline juce::KeyPress Key(int code, juce::ModifierKeys modifiers = {})
{
    return juce::KeyPress(code, modifiers, 0);
}

class DialogsFixture : public ViewsFixture
{
protected:
    ~DialogsFixture() override
    {
        if (mWindow != nullptr)
            mWindow->removeFromDesktop();
    }

    /** Builds a fixture that must fail: the error text holds `text` right
        after the file's name. */
    void ExpectBuildError(const std::string& file, const std::string& text)
    {
        EXPECT_FALSE(Build(file)) << file;
        EXPECT_NE(mBuilder->GetBuildError().find("[XML] Error on parse file " + file + " : " + text), std::string::npos)
            << mBuilder->GetBuildError();
    }

    template <class T>
    T& Find(const std::string& name)
    {
        auto* found = dynamic_cast<T*>(mBuilder->FindComponent(name));
        if (found == nullptr)
            throw std::runtime_error("no component " + name + " of the type asked for");
        return *found;
    }

    /** Puts the root on the desktop (a window of the virtual X server), so
        that components can take the keyboard focus. */
    void PutOnDesktop()
    {
        mRoot->addToDesktop(juce::ComponentPeer::windowIsTemporary);
        mRoot->setVisible(true);
        mWindow = mRoot.get();
        RunMessageLoopUntil([this] { return mRoot->isShowing(); }, 5000);
    }

    juce::Component* mWindow = nullptr;
};
} // namespace dialogstest
