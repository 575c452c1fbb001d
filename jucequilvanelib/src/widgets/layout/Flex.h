#pragma once
// A container that lays its children out in a row or a column with the
// toolkit's flexbox: each child brings its own flex values ("flex",
// "flex-order", "align-self", minimum and maximum sizes, flex margins), hidden
// children take no room, and the layout is redone when a child is shown,
// hidden, resized or deleted. It can fit its own length to its content, at
// once or animated along an easing curve.

#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/SmartComponent.h"
#include "widgets/common/Easing.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
class WidgetRegistry;

/** What a child carries for its flex parent. */
struct FlexChildValues
{
    int mOrder = 0;
    /** The grow factor; negative for a child of fixed size. */
    int mFlex = -1;
    int mAlignSelf = 0;
    int mMinWidth = 0;
    int mMaxWidth = -1;
    int mMinHeight = 0;
    int mMaxHeight = -1;
    int mMarginLeft = 0;
    int mMarginRight = 0;
    int mMarginTop = 0;
    int mMarginBottom = 0;
    bool mForceScaleResize = true;
    /** The child's size divided by the render scale when it was built. */
    float mUnscaledWidth = -1.0f;
    float mUnscaledHeight = -1.0f;
};

class Flex : public SmartComponent, public ISmartComponentListener, private juce::Timer
{
public:
    explicit Flex(const std::string& name);
    Flex(const std::string& name, juce::FlexBox::JustifyContent justify, juce::FlexBox::AlignContent alignContent,
         juce::FlexBox::AlignItems alignItems, juce::FlexBox::Wrap wrap, juce::FlexBox::Direction direction,
         bool ignoreVisibleState, bool forceScaleResize);
    ~Flex() override;

    /** "flex-horizontal" (horizontal) and "flex-vertical": the element's flex
        attributes with its predefined style as fallback. An unknown alignment
        or wrap text throws CException. */
    static std::unique_ptr<Flex> Create(const rapidxml::xml_node<>* element, const std::string& name, SShared& shared,
                                        bool horizontal);
    void LoadFlexAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style, SShared& shared,
                            bool horizontal);

    /** Lays the children out (nothing before InitAfterAllGUILoaded, while
        hidden unless "ignore-own-visible-state", and while animating). */
    void PerformLayout();

    /** Puts layouts off while it lives: many children added or removed in a
        row are laid out once, when the last hold goes, if one was asked for. */
    class LayoutHold
    {
    public:
        explicit LayoutHold(Flex& flex) : mFlex(flex) { ++mFlex.mLayoutHolds; }
        ~LayoutHold()
        {
            if (--mFlex.mLayoutHolds == 0 && mFlex.mLayoutPutOff)
            {
                mFlex.mLayoutPutOff = false;
                mFlex.PerformLayout();
            }
        }
        LayoutHold(const LayoutHold&) = delete;
        LayoutHold& operator=(const LayoutHold&) = delete;

    private:
        Flex& mFlex;
    };

    void LoadChildLayoutAttributes(SmartComponent& child, const rapidxml::xml_node<>* element,
                                   const rapidxml::xml_node<>* style, SShared& shared) override;
    /** The flex values of a child (defaults for a child that has none). */
    FlexChildValues& GetChildValues(juce::Component& child);

    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded(SShared& shared) override;
    void InitAsynchronouslyAtTheEnd() override;
    void LayoutChildren() override;
    void resized() override;
    void visibilityChanged() override;
    const AttributesMap& GetAttributesMap() const override;

    // Children's events.
    void OnResized(SmartComponent* component) override;
    void OnComponentDeleted(SmartComponent* component) override;
    void OnStateChanged(SmartComponent* component, bool showing) override;

    juce::FlexBox& GetFlexBox() { return mFlexBox; }
    bool IsAnimating() const { return mAnimating; }
    bool IsLayoutReady() const { return mLayoutReady; }
    void SetLayoutReady(bool ready) { mLayoutReady = ready; }
    void SetAdaptToChildrenLength(bool adapt) { mAdaptToChildrenLength = adapt; }
    void SetAnimateResize(bool animate) { mAnimateResize = animate; }
    void SetAnimationDuration(int milliseconds) { mAnimationDuration = milliseconds; }
    int GetAnimationDuration() const { return mAnimationDuration; }
    Easing::EasingType GetEasingType() const { return mEasingType; }
    void SetFramesPerSecond(int rate) { mFramesPerSecond = rate; }
    void SetFullWidthItems(bool full) { mFullWidthItems = full; }
    void SetFullHeightItems(bool full) { mFullHeightItems = full; }
    /** Whether the length adapts along the height (else the width). */
    bool AdaptsHeight() const { return mAdaptsHeight; }
    /** One tick of the resize animation. */
    void AdvanceAnimation();
    /** Ends a running resize animation where it stands. */
    void StopResizeAnimation() { StopAnimation(); }

protected:
    /** "HeightChanged" and "WidthChanged" (int), emitted after every layout once asked for. */
    bool RegisterSignalImpl(const std::string& name) override;
    /** Chooses the axis whose length adapts, from the direction and the wrap. */
    void SelectAdaptAxis();

private:
    void timerCallback() override { AdvanceAnimation(); }
    void StopAnimation();
    void StartAnimation(int from, int to);
    /** Sets the adapting length, keeping the parent's stored placement of this container. */
    void ApplyLength(int length);
    int WantedLength() const;
    int FixedLength(const ChildEntry& entry, const FlexChildValues& values, bool width) const;
    void ListenToChildren();

    juce::FlexBox mFlexBox;
    std::map<const juce::Component*, FlexChildValues> mChildValues;
    bool mIgnoreVisibleState = false;
    bool mIgnoreOwnVisibleState = false;
    bool mForceScaleResize = true;
    bool mLayoutReady = false;
    bool mAdaptToChildrenLength = false;
    int mAdaptLayoutLength = 100000;
    bool mAnimateResize = false;
    bool mFarEdgeIsLastItem = true;
    bool mAdaptsHeight = false;
    bool mFullWidthItems = false;
    bool mFullHeightItems = false;
    bool mInLayout = false;
    int mLayoutHolds = 0;
    bool mLayoutPutOff = false;
    bool mCanAnimate = false;
    SmartComponent* mRoot = nullptr;

    bool mAnimating = false;
    double mAnimationProgress = 0.0;
    double mAnimationSpeed = 0.0;
    int mStartLength = 0;
    int mTargetLength = 0;
    int mLengthDelta = 0;
    bool mGrowing = false;
    std::int64_t mLastTickMs = 0;
    int mAnimationDuration = 500;
    int mFramesPerSecond = 1000;
    Easing::EasingType mEasingType = Easing::OutQuad;
    std::unique_ptr<SignalOf<void(int)>> mHeightChanged;
    std::unique_ptr<SignalOf<void(int)>> mWidthChanged;
};

/** Registers "flex-horizontal" and "flex-vertical". */
void RegisterFlexWidgets(WidgetRegistry& registry);
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
