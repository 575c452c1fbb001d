#pragma once
// Layouts: "layout" places its listed components one after another in a
// row or a column (hidden ones leave no gap), and places them again when
// one of them is shown, hidden or resized; "animated-layout" glides them to
// their new places. "knob-mover" puts a knob over one of several anchors.

#include "actions/ActionSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class ActionFactory;
}

/** "layout": children "component"; "orientation" ("horizontal" or
    "vertical", horizontal when absent), "spacing", "x" and "y" (where the
    first component goes, 0 when absent). Slot "Update". */
class Layout : public DeclarativeUI::ISmartComponentListener,
               public DeclarativeUI::Slots,
               private juce::ComponentListener
{
public:
    using Node = rapidxml::xml_node<>;
    struct Settings
    {
        bool mVertical = false;
        int mSpacing = 0;
        juce::Point<int> mOrigin;
        int mDurationMs = 0;
    };
    Layout(const std::string& name, std::vector<DeclarativeUI::SmartComponent*> components, const Settings& settings);
    ~Layout() override;
    static DeclarativeUI::ISmartComponentListener* Create(const Node* element, const std::string& name,
                                                          DeclarativeUI::SShared& shared);

    /** Places the visible components. */
    void Update();
    void OnComponentDeleted(DeclarativeUI::SmartComponent* component) override;

protected:
    static Settings ReadSettings(const Node* element, DeclarativeUI::SShared& shared);
    /** Moves one component to its place (at once here). */
    virtual void Place(juce::Component& component, const juce::Rectangle<int>& bounds);
    int DurationMs() const { return mSettings.mDurationMs; }

private:
    void componentVisibilityChanged(juce::Component& component) override;
    void componentMovedOrResized(juce::Component& component, bool moved, bool resized) override;

    std::vector<DeclarativeUI::SmartComponent*> mComponents;
    Settings mSettings;
    bool mPlacing = false;
    ActionSupport::AliveToken<Layout> mAlive{this};
};

/** "animated-layout": a layout whose components glide to their places
    over "duration" ms (150 when absent; 0: at once). */
class AnimatedLayout : public Layout
{
public:
    using Layout::Layout;
    ~AnimatedLayout() override;
    static DeclarativeUI::ISmartComponentListener* Create(const Node* element, const std::string& name,
                                                          DeclarativeUI::SShared& shared);

    void OnComponentDeleted(DeclarativeUI::SmartComponent* component) override;

protected:
    void Place(juce::Component& component, const juce::Rectangle<int>& bounds) override;

private:
    std::vector<juce::Component*> mAnimated;
};

/** "knob-mover" (target "component"): children "anchor"; the knob keeps its
    size and is centred on the chosen anchor. Slot "MoveTo" (int); with a
    discrete "param" the anchor follows the parameter's item. */
class KnobMover : public DeclarativeUI::IViewControlled,
                  public DeclarativeUI::ISmartComponentListener,
                  public DeclarativeUI::Slots
{
public:
    using Node = rapidxml::xml_node<>;
    KnobMover(const std::string& name, DeclarativeUI::SShared& shared, DeclarativeUI::SmartComponent* knob,
              std::vector<DeclarativeUI::SmartComponent*> anchors, const std::vector<unsigned>& ids);
    ~KnobMover() override;
    static DeclarativeUI::ISmartComponentListener* Create(const Node* element, const std::string& name,
                                                          DeclarativeUI::SmartComponent* target,
                                                          DeclarativeUI::SShared& shared);

    /** False for an unknown anchor (the knob stays). */
    bool MoveTo(int anchor);
    int GetAnchor() const { return mAnchor; }
    void UpdateViewFromModel(int index) override;
    void OnComponentDeleted(DeclarativeUI::SmartComponent* component) override;

private:
    DeclarativeUI::SmartComponent* mKnob;
    std::vector<DeclarativeUI::SmartComponent*> mAnchors;
    int mAnchor = -1;
    ActionSupport::AliveToken<KnobMover> mAlive{this};
};

/** Registers "layout", "animated-layout" and "knob-mover". */
void RegisterLayoutActions(DeclarativeUI::ActionFactory& factory);
} // namespace Quilvane::JuceQuilvaneLib
