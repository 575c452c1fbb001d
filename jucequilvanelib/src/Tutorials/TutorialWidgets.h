#pragma once
// The widgets of a running tour: the focus mask that darkens the editor
// around the step's zones and components, the styled text of a step and the
// list of tours (which also drives the text box's Close, Next and Prev
// buttons).

#include "Tutorials/TutoTextStyles.h"
#include "Tutorials/TutorialAction.h"

#include "DeclarativeUI/ISmartComponentListener.h"
#include "widgets/painting/OpenGLRenderedSmartComponent.h"

#include <rapidxml/rapidxml.hpp>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class Button;
class ZoomableComponent;
namespace DeclarativeUI
{
class SShared;
class WidgetRegistry;
} // namespace DeclarativeUI

/** The darkening overlay of a running tour ("tuto_focus_component"). The
    tour writes the zones, tooltips and watched components on the message
    thread; UpdateFocus recomputes the geometry there and hands a finished
    copy to the render thread, which only draws it. */
class TutoFocusComponent : public OpenGLRenderedSmartComponent, public DeclarativeUI::ISmartComponentListener
{
public:
    using Node = rapidxml::xml_node<>;
    using Zone = TutorialAction::Zone;

    /** What the render thread draws: the darkened rectangles and the outline
        as triangle strips (x, y pairs), in component units. */
    struct DrawnGeometry
    {
        std::vector<juce::Rectangle<int>> mask;
        std::vector<std::vector<float>> outline;
        int width = 0;
        int height = 0;
    };

    TutoFocusComponent(const std::string& name, DeclarativeUI::SShared& shared);
    ~TutoFocusComponent() override;

    /** Creation function of "tuto_focus_component"; throws CException for a
        "viewport" that names no built component or cannot be followed. */
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(const Node* element, const std::string& name,
                                                                 DeclarativeUI::SShared& shared);

    /** Message thread: recomputes the cut-outs, the outline and the mask
        (only while visible) and publishes them to the render thread. */
    void UpdateFocus();
    /** Every top-level component (popups, dialogs) below root, depth first. */
    static void CollectTopLevelComponents(DeclarativeUI::SmartComponent& root,
                                          std::vector<DeclarativeUI::SmartComponent*>& out);
    /** Replaces the watched components (the focus listens to each). */
    void SetFocusedComponents(const std::set<DeclarativeUI::SmartComponent*>& components);
    void AddTopLevelComponent(DeclarativeUI::SmartComponent* component);

    /** Message thread: the last published geometry's cut-outs and mask. */
    const juce::RectangleList<int>& GetCutouts() const { return mCutouts; }
    const juce::RectangleList<int>& GetMask() const { return mMask; }
    float GetScale() const;
    juce::Colour GetFocusColour() const { return mFocusColour; }
    juce::Colour GetMaskColour() const { return mMaskColour; }
    ZoomableComponent* GetViewport() const { return mViewport; }

    void UpdateAfterChildrenLoading() override;
    void LayoutChildren() override;
    void visibilityChanged() override;
    bool hitTest(int x, int y) override;
    void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    /** The mask, the outline and the badges, in the editor's painting. */
    void PaintBackground(juce::Graphics& g) override;
    /** Render thread: the mask and the outline, for a GUI that draws the mask
        with OpenGL under its painted badges. */
    void RenderOpenGLUnderTexture() override;
    /** No texture of its own: the mask is part of the editor's painting. */
    void OnOpenGLContextCreated() override;
    void OnOpenGLContextClosing() override;

    void OnMoved(DeclarativeUI::SmartComponent* component) override;
    void OnResized(DeclarativeUI::SmartComponent* component) override;
    void OnStateChanged(DeclarativeUI::SmartComponent* component, bool showing) override;
    void OnComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    // Written by the tour.
    std::vector<Zone> mZones;
    TutorialAction::TooltipTable mTooltips;
    std::set<DeclarativeUI::SmartComponent*> mFocusedComponents;
    std::set<DeclarativeUI::SmartComponent*> mTopLevelComponents;
    int mLastViewY = 0;

protected:
    void LoadSpecificAttributes(const Node* element, const Node* style, DeclarativeUI::SShared& shared) override;

private:
    /** Rescales the zones after a change of GUI scale, then recomputes. */
    void GeometryChanged();
    int ViewY() const;
    bool LiesInViewport(DeclarativeUI::SmartComponent& component);
    juce::Rectangle<int> BoundsHere(const juce::Component& component) const;
    void Publish(DrawnGeometry geometry);

    juce::Colour mMaskColour{0x64000000u};
    juce::Colour mKeyboardColour;
    juce::RectangleList<int> mCutouts;
    juce::RectangleList<int> mMask;
    /** The outline around the cut-outs, with rounded corners. */
    juce::Path mOutline;
    std::unordered_map<std::string, ZoomableComponent*> mViewportMembers;
    float mLastScale = 1.0f;
    juce::Colour mFocusColour{0xFFFFFF00u};
    juce::Colour mTextColour{0xFF000000u};
    float mBadgeSize = 40.0f;
    DeclarativeUI::SmartComponent* mKeyboard = nullptr;
    DeclarativeUI::SmartComponent* mSidePanel = nullptr;
    ZoomableComponent* mViewport = nullptr;
    DeclarativeUI::SShared& mShared;

    /** The render thread's copy and the next one; swapped under the lock. */
    std::mutex mGeometryLock;
    DrawnGeometry mPendingGeometry;
    bool mPending = false;
    DrawnGeometry mDrawnGeometry;
};

/** The overlay on which the tour author sees and edits a step's zones
    ("tuto_zones_selection"): it darkens the viewport around the zones,
    outlines them, badges their ids, moves and resizes them with the mouse
    and draws new ones with a rubber band. */
class TutoZoneSelection : public OpenGLRenderedSmartComponent, public DeclarativeUI::ISmartComponentListener
{
public:
    using Node = rapidxml::xml_node<>;
    using Zone = TutorialAction::Zone;

    enum DragMode
    {
        kNoDrag = 0,
        kMove = 1,
        kRightEdge = 2,
        kBottomEdge = 3,
        kTopEdge = 4,
        kLeftEdge = 5
    };

    explicit TutoZoneSelection(const std::string& name);
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(const Node* element, const std::string& name,
                                                                 DeclarativeUI::SShared& shared);

    /** The area (DragMode) of the zone's box under the point, tried in the
        order given (mouseMove and mouseDown differ on corners), or kNoDrag. */
    int HotArea(const Zone& zone, juce::Point<int> point, bool edgesLeftBeforeTop) const;
    /** Applies the zone menu's result (1 delete, 2 no id, 3 to 11 the ids 1
        to 9) to the zone at index; false for any other result. */
    bool ApplyMenuResult(size_t index, int result);
    /** Redraws after the zone list was replaced. */
    void ZonesChanged();

    ZoomableComponent* GetViewport() const { return mViewport; }
    int GetDragMode() const { return mDragMode; }
    bool IsBandActive() const { return mBandActive; }
    juce::Point<int> GetBandStart() const { return mBandStart; }

    void mouseMove(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    /** The darkened region, the red boxes and the badges, in the editor's painting. */
    void PaintBackground(juce::Graphics& g) override;
    /** Render thread: draws the last published darkened region and boxes, for a GUI that
        draws them with OpenGL under its painted badges. */
    void RenderOpenGLUnderTexture() override;
    /** No texture of its own: the overlay is part of the editor's painting. */
    void OnOpenGLContextCreated() override;
    void OnOpenGLContextClosing() override;

    /** Written and read back by the tour editor. */
    std::vector<Zone> mZones;

private:
    struct DrawnZones
    {
        std::vector<juce::Rectangle<int>> dark;
        std::vector<juce::Rectangle<int>> boxes;
        int width = 0;
        int height = 0;
    };

    int ViewY() const;
    /** The darkened rectangles and the zones' boxes at the current view. */
    DrawnZones Geometry() const;
    void Publish();

    ZoomableComponent* mViewport = nullptr;
    juce::Point<int> mBandStart;
    bool mBandActive = false;
    juce::Point<int> mLastDrag;
    Zone* mSelected = nullptr;
    int mDragMode = kNoDrag;

    std::mutex mDrawnLock;
    DrawnZones mPendingDrawn;
    bool mPending = false;
    DrawnZones mDrawn;
};

/** The paragraphs and pictures of a step ("tuto_text_display"), stacked at
    the display's width; its height follows its content. */
class TutoTextDisplay : public DeclarativeUI::SmartComponent
{
public:
    using Node = rapidxml::xml_node<>;

    explicit TutoTextDisplay(const std::string& name);
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(const Node* element, const std::string& name,
                                                                 DeclarativeUI::SShared& shared);

    /** Rebuilds the children from mBlocks (nothing when it is empty). A block
        of an unknown style is logged and shown in the body style. */
    void ShowStepTexts();
    void LayoutChildren() override;

    std::vector<TutorialAction::TextBlock> mBlocks;
    TutoStyleFormats mLooks;
};

/** The list of tours ("tuto-list"), grouped by category; it also forwards
    the text box's Close, Next and Prev clicks to the tour. */
class TutoListComponent : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener
{
public:
    using Node = rapidxml::xml_node<>;

    struct Category
    {
        std::unique_ptr<DeclarativeUI::SmartComponent> header;
        std::vector<std::unique_ptr<Button>> tutorialButtons;
    };

    explicit TutoListComponent(const std::string& name);
    ~TutoListComponent() override;
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(const Node* element, const std::string& name,
                                                                 DeclarativeUI::SShared& shared);

    void InitAfterAllGUILoaded(DeclarativeUI::SShared& shared) override;
    void SetCategory(const std::string& category, const std::vector<std::string>& names);
    void LayoutList();
    void LayoutChildren() override;
    void OnClick(DeclarativeUI::SmartComponent* component) override;
    void OnComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    /** The height of the text laid out left-justified in lines of that width. */
    static int GetTextHeight(const std::string& text, const juce::Font& font, float width);

    const std::vector<Category>& GetCategories() const { return mCategories; }

    DeclarativeUI::SmartComponent* mTextBox = nullptr;
    DeclarativeUI::SmartComponent* mStepsLabel = nullptr;
    DeclarativeUI::SmartComponent* mCloseButton = nullptr;
    DeclarativeUI::SmartComponent* mNextButton = nullptr;
    DeclarativeUI::SmartComponent* mPrevButton = nullptr;
    std::string mNextButtonText;
    TutoStyleFormats mStyleFormats;

private:
    void AddTutorialButton(Category& category, const std::string& name);

    std::vector<Category> mCategories;
    std::unique_ptr<DeclarativeUI::SmartComponent> mTitle;
    TutorialAction* mTutorialAction = nullptr;
};
} // namespace Quilvane::JuceQuilvaneLib
