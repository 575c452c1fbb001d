#include "debug/DebugWindow.h"

#include "DeclarativeUI/BaseView.h"
#include "DeclarativeUI/ClickRelease.h"
#include "DeclarativeUI/UIBuilder.h"
#include "DeclarativeUI/ViewComp.h"
#include "Utils/AColour.h"
#include "debug/WidgetEditor.h"
#include "widgets/buttons/Button.h"

#include "CLog.h"
#include "Resources.h"
#include "stlutils.h"

namespace Quilvane::JuceQuilvaneLib::Debug
{
namespace ui = DeclarativeUI;

namespace
{
constexpr int kButtonWidth = 140;
constexpr int kButtonHeight = 35;
constexpr int kButtonsY = 630;
/** How long an Alt-click on the selection waits before it ends the selection. */
constexpr int kDeselectDelayMs = 20;
} // namespace

std::unique_ptr<Button> DebugController::CreateButton(juce::Component& parent, ui::ISmartComponentListener* listener,
                                                      const std::string& name, const std::string& text)
{
    const juce::Colour background = AColour::GetInstance()->GetColour("popupmenu-bg");
    const juce::Colour textColour = AColour::GetInstance()->GetColour("popupmenu-text");
    auto button = std::make_unique<Button>(name, false);
    button->SetText(text);
    // An opaque background: the button takes clicks over its whole rectangle.
    button->SetStateBackgroundColours(juce::Colour(0xFF00BCFAu), background.withAlpha(1.0f));
    button->SetTextColour(textColour);
    button->AddListener(listener);
    button->setVisible(true);
    parent.addAndMakeVisible(*button);
    return button;
}

DebugController::DebugController(ui::IUIPresetManager* presets, bool openWidgetEditor)
    : ISmartComponentListener("Debug Tool Listener"), SmartComponent("Debug Tool"), mPresets(presets),
      mWidgetEditorOpen(openWidgetEditor)
{
    mRebuildButton = CreateButton(*this, this, "Rebuild_Button", "Rebuild");
    mDebugRepaintButton = CreateButton(*this, this, "Debug Repaint", "Show Repaint Zones");
    mDebugRepaintButton->SetToggle(true);
    mWidgetEditorButton = CreateButton(*this, this, "Widget Editor", "Widget Editor");
    mComponentMover = std::make_unique<SmartComponentMover>("Component Mover");
    addAndMakeVisible(*mComponentMover);
    mParamEditor = std::make_unique<SmartComponentParamEditor>("Component Param Editor");
    addAndMakeVisible(*mParamEditor);
    mLogLevelEditor = std::make_unique<LogLevelEditor>();
    addAndMakeVisible(*mLogLevelEditor);
    setSize(500, 680);
    if (openWidgetEditor)
        OpenWidgetEditor();
}

void DebugController::OpenWidgetEditor()
{
    if (mWidgetEditorWindow != nullptr)
        return;
    auto window = std::make_unique<WidgetEditorWindow>(mPresets);
    // A window that could not build its GUI has logged why; it is not kept.
    if (!window->IsBuilt())
        return;
    mWidgetEditorWindow = std::move(window);
    // The window is destroyed from inside its own close handler, which touches
    // nothing of it afterwards.
    mWidgetEditorWindow->SetCloseCallback(
        [this] { std::unique_ptr<WidgetEditorWindow> closing = std::move(mWidgetEditorWindow); });
    mWidgetEditorWindow->setUsingNativeTitleBar(true);
}

DebugController::~DebugController()
{
    stopTimer();
    ClearSelection();
    if (mRebuildButton != nullptr)
        mRebuildButton->RemoveListener(this);
    mBaseView = nullptr;
    mWidgetEditorWindow.reset();
    mWidgetEditorButton.reset();
    mDebugRepaintButton.reset();
    mRebuildButton.reset();
    mLogLevelEditor.reset();
    mParamEditor.reset();
    mComponentMover.reset();
    // The listener leaves every component it still listens to.
    ui::DetachFromAll(*this, false);
}

void DebugController::OnMouseUp(ui::SmartComponent* component, const juce::MouseEvent& event)
{
    // Every listened widget reports its releases, whether or not it tells of
    // clicks itself (sliders do not): a click made with Alt picks it.
    if (component == nullptr || component == mRebuildButton.get() || component == mDebugRepaintButton.get() ||
        component == mWidgetEditorButton.get())
        return;
    if (event.mods.isAltDown() && ui::IsClickRelease(event))
        Select(component);
}

void DebugController::OnClick(ui::SmartComponent* component)
{
    if (component == nullptr)
        return;
    if (component == mRebuildButton.get())
    {
        if (mBaseView != nullptr)
            ui::UIBuilder::RequestRebuild(mBaseView);
    }
    else if (component == mDebugRepaintButton.get())
        ToggleRepaintZones();
    else if (component == mWidgetEditorButton.get())
        OpenWidgetEditor();
}

void DebugController::ToggleRepaintZones()
{
    if (mBaseView == nullptr || mBaseView->GetRoot() == nullptr)
        return;
    ui::ViewComp* root = mBaseView->GetRoot();
    const bool on = mDebugRepaintButton->GetToggleState();
    // Switching off repaints once so that the coloured areas go.
    if (!on && root->IsRepaintHighlight())
        root->repaint();
    root->SetRepaintHighlight(on);
}

void DebugController::Select(ui::SmartComponent* component)
{
    if (mSelectedComponent == component)
    {
        startTimer(kDeselectDelayMs);
        return;
    }
    ClearSelection();
    mSelectedComponent = component;
    component->SetDebugSelected(true);
    component->SetHighlighted(true);
    component->repaint();
    setWantsKeyboardFocus(true);
    grabKeyboardFocus();
    mParamEditor->Watch(component);
    mComponentMover->Watch(component);
    // The open widget editor shows the widget's element from the product's GUI file.
    if (mWidgetEditorWindow != nullptr)
        if (WidgetEditorAdvancedPanel* advanced = mWidgetEditorWindow->GetWidgetEditor().GetAdvancedPanel())
        {
            std::string folder = Resources::GetInstance()->GetResourcesFolder();
            if (!folder.empty() && folder.back() != '/')
                folder += '/';
            const std::string product = stlutils::RemoveExtension(stlutils::GetFileName(stlutils::GetModulePath()));
            ui::UIBuilder* builder = mBaseView != nullptr ? mBaseView->GetBuilder() : nullptr;
            advanced->ShowComponent(component->GetName(), folder + product + "_gui.xml",
                                    builder != nullptr ? &builder->GetShared() : nullptr);
        }
}

void DebugController::ReleaseSelection()
{
    mParamEditor->Watch(nullptr);
    mComponentMover->Watch(nullptr);
    mSelectedComponent = nullptr;
}

void DebugController::ClearSelection()
{
    if (mSelectedComponent == nullptr)
        return;
    mSelectedComponent->SetDebugSelected(false);
    mSelectedComponent->SetHighlighted(false);
    mSelectedComponent->repaint();
    ReleaseSelection();
}

void DebugController::timerCallback()
{
    ClearSelection();
    stopTimer();
}

void DebugController::OnComponentDeleted(ui::SmartComponent* component)
{
    ISmartComponentListener::OnComponentDeleted(component);
    if (component != mSelectedComponent)
        return;
    // The panels have forgotten it already (they listen to it too); nothing
    // of the component is touched any more.
    mParamEditor->Watch(nullptr);
    mComponentMover->Watch(nullptr);
    mSelectedComponent = nullptr;
}

void DebugController::resized()
{
    SmartComponent::resized();
    LayoutChildren();
}

void DebugController::LayoutChildren()
{
    const int w = getWidth();
    mComponentMover->setBounds(0, 0, w, 250);
    mParamEditor->setBounds(0, 250, w, 180);
    mLogLevelEditor->setBounds(0, 430, w, 180);
    mRebuildButton->setBounds(w / 5 - kButtonWidth / 2, kButtonsY, kButtonWidth, kButtonHeight);
    mDebugRepaintButton->setBounds(w / 2 - kButtonWidth / 2, kButtonsY, kButtonWidth, kButtonHeight);
    mWidgetEditorButton->setBounds(4 * w / 5 - kButtonWidth / 2, kButtonsY, kButtonWidth, kButtonHeight);
    for (Button* button : {mRebuildButton.get(), mDebugRepaintButton.get(), mWidgetEditorButton.get()})
        button->GetTextPart().SetFontSize(12.0f);
    mParamEditor->LayoutChildren();
    mComponentMover->LayoutChildren();
    mParamEditor->repaint();
    mComponentMover->repaint();
}

DebugWindow::DebugWindow(bool visible, ui::IUIPresetManager* presets, bool openWidgetEditor)
    : juce::DocumentWindow("Debug Tool Window", juce::Colour::fromString("FF1b1b20"), juce::DocumentWindow::allButtons,
                           true),
      mController(presets, openWidgetEditor)
{
    setContentNonOwned(&mController, false);
    setVisible(visible);
}

DebugWindow::~DebugWindow()
{
    clearContentComponent();
}

void DebugWindow::closeButtonPressed()
{
    // The callback usually destroys this window: it runs from a copy, and
    // nothing of the window is touched afterwards.
    const std::function<void()> callback = mCloseCallback;
    if (callback)
        callback();
}
} // namespace Quilvane::JuceQuilvaneLib::Debug

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
void RegisterDebugTools(DeveloperTools& tools)
{
    tools.mCreateDebugWindow = [](bool visible, IUIPresetManager* presets,
                                  bool openWidgetEditor) -> std::unique_ptr<juce::Component> {
        return std::make_unique<Debug::DebugWindow>(visible, presets, openWidgetEditor);
    };
}
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
