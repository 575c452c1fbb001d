#include "dialogs/QuilvaneDialog.h"

#include "DeclarativeUI/UIBuilder.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"
#include "CLog.h"
#include "XMLUtils.h"
#include "xml_tools.h"

#include <algorithm>
#include <cstdlib>

namespace Quilvane::JuceQuilvaneLib
{
namespace ui = DeclarativeUI;

bool AlwaysAccept(QuilvaneDialog* /*dialog*/)
{
    return true;
}

// ---------------------------------------------------------------- window

QuilvaneDialog::TempDialog::TempDialog(QuilvaneDialog& dialog, juce::Colour background)
    : DialogWindow("", background, true, true, 1.0f), mDialog(dialog)
{
    setTitleBarButtonsRequired(juce::DocumentWindow::closeButton, false);
}

void QuilvaneDialog::TempDialog::closeButtonPressed()
{
    mDialog.Hide();
}

void QuilvaneDialog::TempDialog::paint(juce::Graphics& g)
{
    ResizableWindow::paint(g);
    const juce::Rectangle<int> bar = getTitleBarArea();
    juce::Graphics::ScopedSaveState state(g);
    g.reduceClipRegion(bar);
    g.setOrigin(bar.getPosition());
    getLookAndFeel().drawDocumentWindowTitleBar(*this, g, bar.getWidth(), bar.getHeight(), 6,
                                                std::max(1, bar.getWidth() - 12), nullptr, false);
}

// ---------------------------------------------------------------- dialog

QuilvaneDialog::QuilvaneDialog(const std::string& name, int width, int height, juce::Component* reference,
                               bool alwaysOnTop)
    : SmartComponent(name), mWindowTitle(name), mReference(reference), mPanel(name + "_TransparentPanel"),
      mAlwaysOnTop(alwaysOnTop)
{
    RegisterSignal("ButtonClosePressed", ui::e_void_void, &mCloseSignal);
    RegisterSlot("Show", ui::e_void_void, ui::SlotFunction<void()>([this] { Show(); }));
    RegisterSlot("Hide", ui::e_void_void, ui::SlotFunction<void()>([this] { Hide(); }));
    setSize(width, height);
    mDescription.setVisible(true);
    addChildComponent(mDescription);
}

QuilvaneDialog::~QuilvaneDialog()
{
    CloseWindow();
    if (mOwner != nullptr)
        mOwner->removeChildComponent(&mPanel);
    for (auto& [editor, callback] : mTextEditors)
        editor->removeListener(this);
    for (auto& [button, callback] : mButtons)
        button->removeListener(this);
}

std::unique_ptr<ui::SmartComponent> QuilvaneDialog::CreateFromXML(const rapidxml::xml_node<>* element,
                                                                  const std::string& name, ui::UIBuilder& builder)
{
    ui::SShared& shared = builder.GetShared();
    const auto* title = element->first_attribute("window-title");
    XMLUtils::RequireAttribute(title, __FILE__, __LINE__, "window-title", name);
    auto dialog = std::make_unique<QuilvaneDialog>(name, 0, 0, shared.mRootComponent, !builder.IsStandalone());
    dialog->mWindowTitle = shared.Substitute(title->value());
    if (const auto* padding = element->first_attribute("padding-w"))
        dialog->mEditorPadding = std::atoi(padding->value());
    if (const auto* darkening = element->first_attribute("darkening-parent"))
        dialog->mPanel.mColour = xml_tools::ParseBoolWithConstants(darkening->value(), "dialog", "darkening-parent",
                                                                   shared.mNumericConstants)
                                     ? juce::Colour(0x80000000u)
                                     : juce::Colour(0x00FFFFFFu);
    if (const auto* modal = element->first_attribute("modal"))
        dialog->mModal = xml_tools::ParseBoolWithConstants(modal->value(), "dialog", "modal", shared.mNumericConstants);
    return dialog;
}

void QuilvaneDialog::Emit(const char* signal)
{
    ui::SignalInfo info;
    if (GetSignal(signal, info) && info.mKind == ui::e_void_void)
        if (auto* const* emitted = boost::any_cast<ui::SignalOf<void()>*>(&info.mObject))
            (**emitted)();
}

void QuilvaneDialog::SetDescription(const std::string& text, int height)
{
    mDescription.setText(text, juce::dontSendNotification);
    const int h = height == -1 ? getHeight() - (mSpacing + mButtonRowHeight) : height;
    mDescription.setBounds(mDescriptionMargin, mSpacing, getWidth() - 2 * mDescriptionMargin, h);
    if (text.empty())
        mDescription.setSize(0, 0);
    LayoutChildren();
}

void QuilvaneDialog::SetErrorMessage(const std::string& text, bool /*enableConfirm*/)
{
    SetDescription(text, 30);
    mDescription.setFont(mDescription.getFont().boldened());
    mDescription.setColour(juce::Label::textColourId, juce::Colour(0xFFFF0000u));
    mDescription.setVisible(true);
}

void QuilvaneDialog::AddButton(const juce::String& text, DialogCallback callback)
{
    auto button = std::make_unique<juce::TextButton>(text, "");
    button->setButtonText(text);
    button->addListener(this);
    button->setVisible(true);
    addChildComponent(*button);
    mButtons.emplace_back(std::move(button), std::move(callback));
    LayoutChildren();
}

void QuilvaneDialog::AddTextEditor(const std::string& name, const std::string& label, const std::string& initial,
                                   int height, int maxLength, DialogCallback callback, bool skipCheck)
{
    auto editor = std::make_unique<juce::TextEditor>(name);
    editor->setVisible(true);
    addChildComponent(*editor);
    editor->setWantsKeyboardFocus(true);
    mEditLength = maxLength;
    editor->setInputFilter(new juce::TextEditor::LengthAndCharacterRestriction(maxLength, {}), true);
    editor->addListener(this);
    editor->setText(initial, true);
    editor->setBounds(editor->getX(), editor->getY(), getWidth() - 2 * mEditorPadding, height);
    editor->setSelectAllWhenFocused(true);
    auto editorLabel = std::make_unique<juce::Label>(label, label);
    editorLabel->attachToComponent(editor.get(), true);
    editorLabel->setVisible(true);
    addChildComponent(*editorLabel);
    mEditorLabels.push_back(std::move(editorLabel));
    mTextEditors.emplace_back(std::move(editor), std::move(callback));
    mSkipCheck.push_back(skipCheck);
    LayoutChildren();
}

void QuilvaneDialog::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    const int count = static_cast<int>(mButtons.size());
    const int width = getWidth();
    const int height = getHeight();
    if (count > 0)
    {
        int buttonWidth = 80;
        if ((mButtonGap + 80) * count > width)
            buttonWidth = width / count - mButtonGap;
        for (int i = 1; i <= count; ++i)
            mButtons[static_cast<std::size_t>(i - 1)].first->setBounds(
                width - (count + 1 - i) * (buttonWidth + mButtonGap), height - mButtonRowHeight + mSpacing, buttonWidth,
                mButtonRowHeight - 2 * mSpacing);
    }
    int y = mSpacing + mDescription.getY() + mDescription.getHeight();
    for (auto& [editor, callback] : mTextEditors)
    {
        editor->setBounds(mEditorPadding, y, width - 2 * mEditorPadding, editor->getHeight());
        y += mSpacing + editor->getHeight();
    }
    if (const juce::Component* parent = getParentComponent())
        setCentrePosition(parent->getWidth() / 2, parent->getHeight() / 2);
}

void QuilvaneDialog::visibilityChanged()
{
    SmartComponent::visibilityChanged();
    repaint();
}

void QuilvaneDialog::buttonClicked(juce::Button* button)
{
    for (std::size_t i = 0; i < mButtons.size(); ++i)
    {
        if (mButtons[i].first.get() != button)
            continue;
        if (mButtons[i].second(this))
            if (juce::Component* parent = getParentComponent())
                parent->exitModalState(static_cast<int>(i));
        return;
    }
}

void QuilvaneDialog::OnTextEditorEvent(juce::TextEditor& editor)
{
    for (auto& [candidate, callback] : mTextEditors)
        if (candidate.get() == &editor)
            callback(this);
}

void QuilvaneDialog::CollectValues()
{
    for (auto& [editor, callback] : mTextEditors)
        mValues[editor->getName().toStdString()] = editor->getText().toStdString();
}

std::string QuilvaneDialog::GetAttributeValue(const std::string& key) const
{
    const auto found = mValues.find(key);
    if (found == mValues.end())
    {
        CLog::LogParts("gui", CLog::kError, __FILE__, ":", __LINE__, " [GetAttributeValue] ", "Attribute ", key,
                       " not found for dialog ", GetName());
        return {};
    }
    return found->second;
}

void QuilvaneDialog::CoverOwner()
{
    if (mOwner == nullptr)
        return;
    mPanel.setSize(mOwner->getWidth(), mOwner->getHeight());
    mPanel.setVisible(true);
    mPanel.toFront(false);
}

void QuilvaneDialog::MakeWindow(juce::Colour background)
{
    auto window = std::make_unique<TempDialog>(*this, background);
    if (mAlwaysOnTop)
        window->setAlwaysOnTop(true);
    if (mWindow != nullptr)
        mWindow->removeComponentListener(this);
    mWindow = std::move(window);
    mWindow->addComponentListener(this);
    mWindow->setContentNonOwned(this, true);
    mWindow->setName(mWindowTitle);
    mWindow->centreAroundComponent(mReference, mWindow->getWidth(), mWindow->getHeight());
    mWindow->addToDesktop(mWindow->getDesktopWindowStyleFlags());
}

void QuilvaneDialog::Show()
{
    if (mModal)
    {
        OpenInTempDialog();
        return;
    }
    CoverOwner();
    MakeWindow(AColour::GetInstance()->GetColour("window-bg"));
    setVisible(true);
    mWindow->setVisible(true);
    mWindow->toFront(true);
    mWindow->setAlwaysOnTop(true);
    Emit("IsVisible");
    if (!mTextEditors.empty())
        grabKeyboardFocus();
}

void QuilvaneDialog::OpenModalWindow(juce::ModalComponentManager::Callback* callback)
{
    CoverOwner();
    MakeWindow(juce::Colour(0xFF27272Du));
    setVisible(true);
    mWindow->enterModalState(true, callback, false);
    Emit("IsVisible");
    if (!mTextEditors.empty())
        grabKeyboardFocus();
}

int QuilvaneDialog::OpenInTempDialog()
{
    OpenModalWindow(nullptr);
    const int result = mWindow->runModalLoop();
    if (mWindow != nullptr)
        mWindow->exitModalState(0);
    CollectValues();
    TearDown();
    return result;
}

void QuilvaneDialog::OpenAsync(std::function<void(int)> onClose)
{
    // The toolkit tells the end of the modal state on a later turn of the
    // message loop, by then the dialog may be gone.
    OpenModalWindow(juce::ModalCallbackFunction::create(
        [dialog = juce::Component::SafePointer<QuilvaneDialog>(this), onClose = std::move(onClose)](int result) {
            if (dialog == nullptr)
                return;
            dialog->CollectValues();
            dialog->TearDown();
            if (onClose)
                onClose(result);
        }));
}

void QuilvaneDialog::TearDown()
{
    if (CloseWindow())
        Emit("IsNotVisible");
}

bool QuilvaneDialog::CloseWindow()
{
    if (mWindow == nullptr)
        return false;
    mWindow->removeComponentListener(this);
    mWindow->removeFromDesktop();
    mWindow->clearContentComponent();
    mPanel.setVisible(false);
    setVisible(false);
    mWindow.reset();
    return true;
}

void QuilvaneDialog::Hide()
{
    mCloseSignal();
    setVisible(false);
    if (mModal)
    {
        if (juce::Component* parent = getParentComponent())
            parent->exitModalState(-1);
    }
    else if (mWindow != nullptr)
    {
        mWindow->setVisible(false);
    }
}

void QuilvaneDialog::componentVisibilityChanged(juce::Component& component)
{
    if (!mModal && &component == mWindow.get() && !component.isVisible())
    {
        CollectValues();
        postMessage(new CloseNonModalMessage());
    }
}

void QuilvaneDialog::handleMessage(const juce::Message& message)
{
    if (dynamic_cast<const CloseNonModalMessage*>(&message) != nullptr && mWindow != nullptr)
        TearDown();
}

void QuilvaneDialog::UpdateAfterChildrenLoading()
{
    mOwner = dynamic_cast<ui::SmartComponent*>(getParentComponent());
    if (mOwner == nullptr)
        throw CException("The parent component of toplevel " + GetName() + " should be a smartcomponent",
                         "jucequilvanelib/src/dialogs/QuilvaneDialog", __LINE__);
    mPanel.setOpaque(false);
    mOwner->addChildComponent(mPanel);
    mPanel.toFront(false);
}
} // namespace Quilvane::JuceQuilvaneLib
