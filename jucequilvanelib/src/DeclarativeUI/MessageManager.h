#pragma once
// The editor's one place for short texts about what the user points at or
// has just done: the bottom toolbar's description line, the tooltip panel
// beside the hovered control, and timed messages during which hover
// descriptions do not replace the line. The parameter-bound variant asks the
// sound engine for an explanation of the hovered parameter: it writes the
// parameter's id into its request parameter every 20 ms and shows the value
// text of its answer parameter.

#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SignalType.h"
#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/Tooltip.h"
#include "DeclarativeUI/TooltipEntry.h"
#include "DeclarativeUI/ITooltipPanel.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml/rapidxml.hpp>

#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class AutoScrollLabel;
}

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
class SShared;

class MessageManager : public SmartComponent, public juce::MultiTimer
{
public:
    static constexpr int kTimedMessageTimer = 1;
    static constexpr int kEngineRequestTimer = 0;
    /** The name of the description line's component. */
    static constexpr const char* kDescriptionLabelName = "Toolbar_bottom_Description";

    explicit MessageManager(const std::string& name);
    ~MessageManager() override;

    /** A MessageManagerControlled when the element has a "multiple_params"
        child, a MessageManager otherwise; the element's attributes (with its
        predefined style) are read. */
    static std::unique_ptr<MessageManager> Create(const rapidxml::xml_node<>* element, const std::string& name,
                                                  SShared& shared);

    /** The GUI renders through OpenGL: the panel is prepared in the first render pass. */
    void SetPrepareOpenGL(bool prepare) { mUsesOpenGL = prepare; }
    bool GetPrepareOpenGL() const { return mUsesOpenGL; }

    /** Puts a hover text into the description line (not during a timed message). */
    virtual void ShowDescription(const std::string& text);
    /** Shows a text for the duration; a second call replaces it and restarts the time. */
    void ShowTimedMessage(const std::string& text, int durationMs);
    /** Shows the lines in the tooltip panel (or the container); needs a
        parent, a panel flag, the hovered component's permission and lines. */
    virtual void ShowTooltip(const std::vector<TooltipEntry>& entries, SmartComponent* container);
    /** Clears the line and hides the panel (not during a timed message). */
    void HideTooltip();
    /** Aims the panel at the component the pointer entered. */
    void PrepareTooltip(SmartComponent* component);

    void timerCallback(int timerId) override;

    /** The tooltip panel, made by the widget layer's panel maker. */
    ITooltipPanel& GetPopup() { return *mPanel; }
    SmartComponent& GetPopupComponent() { return mPanel->GetComponent(); }
    AutoScrollLabel* GetDescriptionLabel() const { return mDescriptionLabel; }
    juce::Component* GetTooltipRoot() const { return mTooltipRoot; }
    SmartComponent* GetSmartParent() const { return mParent; }

    bool IsPopupActive() const { return mPopupActive; }
    void SetPopupActive(bool on) { mPopupActive = on; }
    bool IsTextPopupActive() const { return mTextPopupActive; }
    void SetTextPopupActive(bool on) { mTextPopupActive = on; }
    bool IsTooltipAllowed() const { return mTooltipAllowed; }
    void SetTooltipAllowed(bool allowed) { mTooltipAllowed = allowed; }
    int GetShowDescription() const { return mShowDescription; }
    void SetShowDescription(int mode) { mShowDescription = mode; }
    juce::Colour GetPopupTextColour() const { return mPopupTextColour; }
    juce::Colour GetPopupBgColour() const { return mPopupBgColour; }
    /** The main editor's message manager that takes over (null: none). */
    MessageManager* GetDelegate() const { return mDelegate; }
    void SetDelegate(MessageManager* delegate) { mDelegate = delegate != this ? delegate : nullptr; }

    void parentHierarchyChanged() override;
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded(SShared& shared) override;
    int RenderOpenGLChildren(int accumulator) override;
    void OnOpenGLContextCreated() override;
    void OnOpenGLContextClosing() override;

protected:
    void LoadSpecificAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                                SShared& shared) override;
    bool RegisterSignalImpl(const std::string& name) override;

    /** The line shows the text (nothing when it shows it already). */
    void SetDescriptionText(const std::string& text);
    /** Empties the line and stops its scrolling. */
    void ClearDescription();
    /** "is-showing-tooltip". */
    void EmitShowing(int showing);
    bool IsTimedMessageUp() { return isTimerRunning(kTimedMessageTimer); }

private:
    /** Font and justification from the manager's own text part. */
    void TakeTextLook();
    SignalOf<void(int)> mIsShowingTooltip;
    AutoScrollLabel* mDescriptionLabel = nullptr;
    std::unique_ptr<ITooltipPanel> mPanel;
    SmartComponent* mParent = nullptr;
    MessageManager* mDelegate = nullptr;
    bool mPopupActive = true;
    bool mTextPopupActive = false;
    bool mTooltipAllowed = false;
    int mShowDescription = 0;
    juce::Colour mPopupBgColour{0xFF000000};
    juce::Colour mPopupTextColour{0xFFFFFFFF};
    juce::Font mFont{14.0f};
    juce::Justification mJustification{juce::Justification::centred};
    std::string mTooltipRootName;
    bool mUsesOpenGL = false;
    bool mPopupGLPrepared = false;
    juce::Component* mTooltipRoot = nullptr;
};

/** The message manager bound to a request parameter (list index 0) and an
    answer parameter (index 1, a data parameter whose value text is the
    engine's answer). */
class MessageManagerControlled : public MessageManager, public IViewControlled
{
public:
    /** The answer that means "no answer yet". */
    static constexpr const char* kWaitingForEngine = "waitingforengine";
    static constexpr int kRequestPeriodMs = 20;

    MessageManagerControlled(const std::string& name, IParameterControllerGenerator* generator,
                             const std::vector<unsigned>& paramIds);

    /** The binding of the control under the pointer (null: none). */
    void SetHoveredControl(IViewControlled* control);
    IViewControlled* GetHoveredControl() const { return mHoveredControl; }
    int GetHoveredParamId() const { return mHoveredParamId; }
    const std::string& GetEngineText() const { return mEngineText; }

    void ShowDescription(const std::string& text) override;
    void ShowTooltip(const std::vector<TooltipEntry>& entries, SmartComponent* container) override;
    void timerCallback(int timerId) override;
    void UpdateViewFromModel(int index) override;

private:
    /** The line shows the text even during a timed message. */
    void ShowDescriptionNow(const std::string& text);
    /** The id of a list entry; -1 (logged) past the end. */
    int ParamIdAt(std::size_t index) const;

    IViewControlled* mHoveredControl = nullptr;
    std::string mHoveredTitle;
    std::string mEngineText;
    std::string mHoveredValueNumber;
    std::string mHoveredParamKey;
    int mHoveredParamId = -1;
};
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
