#pragma once
// The editor's shared message display and its tooltip managers, in the form
// the UI builder needs: the message manager component (and its
// parameter-bound variant), the free tooltip bubble, and the two tooltip
// managers that watch components and show their tooltips through a display.
// The window-frame library gives them their drawing and timing behaviour.

#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/SmartComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml/rapidxml.hpp>

#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
class SShared;

/** The component that shows status texts and tooltips. */
class MessageManager : public SmartComponent
{
public:
    explicit MessageManager(const std::string& name) : SmartComponent(name) {}

    /** A MessageManagerControlled when the element has a "multiple_params"
        child, a MessageManager otherwise; the element's attributes (with its
        predefined style) are read. */
    static std::unique_ptr<MessageManager> Create(const rapidxml::xml_node<>* element, const std::string& name,
                                                  SShared& shared);

    /** When set, the OpenGL-rendered content is prepared in the first render pass. */
    void SetPrepareOpenGL(bool prepare) { mPrepareOpenGL = prepare; }
    bool GetPrepareOpenGL() const { return mPrepareOpenGL; }

private:
    bool mPrepareOpenGL = false;
};

/** The message manager bound to the parameters of its "param" children. */
class MessageManagerControlled : public MessageManager
{
public:
    MessageManagerControlled(const std::string& name, std::vector<unsigned> paramIds)
        : MessageManager(name), mParamIds(std::move(paramIds))
    {
    }
    const std::vector<unsigned>& GetParamIds() const { return mParamIds; }

private:
    std::vector<unsigned> mParamIds;
};

/** A tooltip bubble, not placed anywhere until a tooltip manager shows it. */
class Tooltip : public juce::BubbleComponent, private juce::Timer
{
public:
    Tooltip() = default;
    void ShowText(juce::Component& target, const std::string& text);

    juce::String GetText() const { return mText; }

private:
    void getContentSize(int& width, int& height) override;
    void paintContent(juce::Graphics& g, int width, int height) override;
    void timerCallback() override;

    juce::String mText;
};

/** Watches components (its component set) and shows their tooltips through
    a display. On destruction it leaves every watched component's listeners,
    so components that outlive it never call it. */
class TooltipManager : public ISmartComponentListener, private juce::Timer
{
public:
    explicit TooltipManager(juce::Component* display);
    ~TooltipManager() override;

    juce::Component* GetDisplay() const { return mDisplay; }
    bool IsEnabled() const { return mEnabled; }
    void SetEnabled(bool enabled) { mEnabled = enabled; }

private:
    void timerCallback() override {}

    juce::Component* mDisplay;
    bool mEnabled = true;
};

/** Shows the tooltips of parameter widgets. */
class ParamTooltipManager : public TooltipManager
{
public:
    using TooltipManager::TooltipManager;
};

/** Shows the tooltip texts of components; may own the bubble it shows them in. */
class TextTooltipManager : public TooltipManager
{
public:
    explicit TextTooltipManager(juce::Component* display) : TooltipManager(display) {}
    explicit TextTooltipManager(std::unique_ptr<Tooltip> bubble)
        : TooltipManager(bubble.get()), mOwnedBubble(std::move(bubble))
    {
    }

private:
    std::unique_ptr<Tooltip> mOwnedBubble;
};
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
