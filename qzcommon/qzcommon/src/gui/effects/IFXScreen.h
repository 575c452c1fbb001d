#pragma once
// The common base of the effect screens: a small OpenGL graphic that draws
// one insert effect's curve from that effect's parameters, in its ancestor's
// OpenGL pass, and edits one parameter per axis while the user drags on it.
//
// The base binds the screen's fixed list of named parameters, reads the
// attributes every screen has ("padding-x-ratio", "padding-y-ratio",
// "alpha-color"), splits the component into padding and an inner drawing
// area, and runs the render pass: the stencil-filled area, then the outline
// strip. Geometry is in component pixels, y up from the bottom edge.
//
// Over an opaque background the screen's pixels depend on nothing but its
// state and its viewport's size: the render thread keeps the last picture,
// background included, in a frame buffer, drawn again only when one of those
// changed, and a clean frame copies it to the viewport (the views' pass then
// fills no background under the screen). Without an opaque background, in a
// multisampled target or when the frame buffer cannot be made, every frame
// draws directly.
//
// Threads: the message thread stores the screen's values, sizes and colours
// and publishes a copy of them (ScreenState) after each change; the render
// thread takes the latest copy and rebuilds the geometry only when the copy's
// geometry serial moved. The geometry itself belongs to the render thread.

#include "DeclarativeUI/IViewControlledWithParamList.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/SmartComponent.h"
#include "Utils/PublishedFrame.h"
#include "Utils/SShared.h"
#include "graphics/KeptPicture.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml/rapidxml.hpp>

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib::QzCommon
{
/** What the render thread draws from: the screen's values and its sizes. */
struct ScreenState
{
    static constexpr std::size_t kValues = 16;
    /** The screen's own values, by the slots each screen class names. */
    std::array<float, kValues> mValues{};
    float mWidth = 0.0f, mHeight = 0.0f;
    float mPaddingX = 0.0f, mPaddingY = 0.0f;
    float mInnerWidth = 0.0f, mInnerHeight = 0.0f;
    /** The OpenGL context's render scale (line widths). */
    float mScale = 1.0f;
    std::uint32_t mForeground = 0xFFFFFFFFu, mBackground = 0xFF000000u;
    /** The "alpha-color"; kNoAlphaColour: use the foreground colour. */
    std::uint32_t mAlphaColour = 0x00FFFFFFu;
    /** Moves with every change that needs the geometry rebuilt. */
    std::uint32_t mGeometrySerial = 0;
    /** Moves with every change at all (what the kept picture was drawn from). */
    std::uint32_t mPictureSerial = 0;

    float Value(std::size_t slot) const { return mValues[slot]; }
    bool Flag(std::size_t slot) const { return mValues[slot] > 0.5f; }
};

class IFXScreen : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlledWithParamList
{
public:
    static constexpr std::uint32_t kNoAlphaColour = 0x00FFFFFFu;
    /** Pixels of drag that move a parameter across its whole range. */
    static constexpr float kDragSpan = 750.0f;
    /** Dead zone of a drag before it picks its axis. */
    static constexpr int kDeadZoneX = 15, kDeadZoneY = 16;

    /** `roles`: the screen's supported parameter names; a declared parameter
        under another name throws "<name> : unsupported parameter <role>". */
    IFXScreen(const std::string& name, const std::vector<std::string>& roles,
              DeclarativeUI::IParameterControllerGenerator* generator,
              const DeclarativeUI::ParametersAttributes& declared);
    ~IFXScreen() override;

    // ---------------------------------------------------------------- building
    /** The creators' common form: the element's "param" declarations bound
        to a new screen of that class. */
    template <class Screen>
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    CreateScreen(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared)
    {
        const DeclarativeUI::ParametersAttributes declared =
            DeclarativeUI::AddMultipleParameterNodes(element, name, shared, "param");
        return std::make_unique<Screen>(name, shared.mParamGenerator, declared);
    }
    /** The builder's attribute pass: SetScreenAttributes. */
    void LoadSpecificAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                                DeclarativeUI::SShared& shared) override;
    /** The shared attributes; screen classes read theirs, set their padding
        ratios' defaults and call this last. */
    virtual void SetScreenAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                                     DeclarativeUI::SShared& shared);
    /** Every bound entry's value is read once the widget stands, and its
        colours are published. */
    void UpdateAfterChildrenLoading() override;
    /** The colours once more, as the whole GUI has set them. */
    void InitAfterAllGUILoaded(DeclarativeUI::SShared& shared) override;

    // ---------------------------------------------------------------- layout
    /** Padding from the ratios, the inner area, and a rebuild. */
    void LayoutChildren() override;
    /** The same, whenever the component's size changes. */
    void resized() override;
    /** The padding of a component of that size; the ratios by default. */
    virtual juce::Point<float> ComputePadding(float width, float height) const;
    /** The inner area's size for that padding; the rest of the component by default. */
    virtual juce::Point<float> ComputeInnerSize(float width, float height, juce::Point<float> padding) const;

    // ---------------------------------------------------------------- drawing (render thread)
    void PaintBackground(juce::Graphics&) override {}
    /** True while the screen keeps its picture over an opaque background: it
        fills that background itself. */
    bool DrawsWithBackgroundColour() const override;
    /** The viewport filled with the colour, as the views' pass fills a background. */
    static void FillViewport(juce::Colour colour);
    void RenderOpenGLWithinParentContext() override;
    /** Recomputes the geometry from the state. Pure: tests call it directly. */
    virtual void RebuildGeometry(const ScreenState& state) = 0;

    const std::vector<float>& GetOutlineStrip() const { return mOutlineStrip; }
    const std::vector<float>& GetFillPolygon() const { return mFillPolygon; }

    // ---------------------------------------------------------------- values (message thread)
    /** The state as the message thread holds it (the next one published). */
    const ScreenState& GetState() const { return mState; }
    juce::Point<float> GetPadding() const { return {mState.mPaddingX, mState.mPaddingY}; }
    juce::Point<float> GetInnerSize() const { return {mState.mInnerWidth, mState.mInnerHeight}; }
    juce::Point<float> GetPaddingRatio() const { return mPaddingRatio; }
    void SetPaddingRatio(juce::Point<float> ratio) { mPaddingRatio = ratio; }
    std::uint32_t GetAlphaColour() const { return mState.mAlphaColour; }
    /** The "SetAlphaColor" slot: a hexadecimal ARGB text; any other text
        stores kNoAlphaColour. Repaints without a rebuild. */
    void SetAlphaColour(const std::string& text);
    /** How many geometry rebuilds the render thread has run. */
    unsigned GetRebuildCount() const { return mRebuilds.load(); }
    /** Whether clean frames copy the kept picture (the default) or every
        frame draws the screen directly. */
    void SetKeepsPicture(bool keeps) { mKeepsPicture = keeps; }
    /** How many times the render thread has drawn the kept picture. */
    unsigned GetPictureCount() const { return mPicture.GetDrawCount(); }
    /** Releases the kept picture's frame buffer (its context is current). */
    void OnOpenGLContextClosing() override;

    // ---------------------------------------------------------------- mouse
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    /** The drag gesture at a component position (what mouseDrag runs). */
    void DragTo(juce::Point<int> position);
    void BeginDragAt(juce::Point<int> position);
    void EndDrag();
    /** The role a horizontal or a vertical drag edits; -1 for none. */
    virtual int GetHorizontalDragParamIndex() const { return -1; }
    virtual int GetVerticalDragParamIndex() const { return -1; }
    bool IsDraggingHorizontally() const { return mDragHorizontal; }
    bool IsDraggingVertically() const { return mDragVertical; }

protected:
    /** Stores a value; a change publishes the state (with a rebuild when
        `geometry`) and asks for a frame. Answers whether it changed. */
    bool StoreValue(std::size_t slot, float value, bool geometry = true);
    /** A float attribute (style fallback, expressions, at most the largest
        float) stored in the slot when given. */
    void ReadFloatAttribute(const char* attribute, std::size_t slot, const rapidxml::xml_node<>* element,
                            const rapidxml::xml_node<>* style, DeclarativeUI::SShared& shared, bool geometry = true);
    /** Publishes the state as it stands, with a rebuild when `geometry`. */
    void Publish(bool geometry);
    /** The role's current normalised value; nothing when the role is unbound. */
    bool ReadRole(std::size_t role, float& value) const;
    /** A normalised value through the mapping of the parameter bound to
        `mappingRole` (inversion, clamping, shape, range); the value itself
        when that role is unbound. */
    float MapThrough(std::size_t mappingRole, float normalised) const;
    /** Whether the role's entry is bound to that parameter id. */
    bool RoleHasId(std::size_t role, int paramId) const;

    /** Drawn with the background colour current, before the fill. */
    virtual void DrawUnderlay(const ScreenState&) {}
    /** The cover pass of the stencil fill. */
    virtual void DrawFillCover(const ScreenState&) {}
    /** The outline strip in the foreground colour. */
    virtual void DrawOutline(const ScreenState& state);
    /** The outline strip in that colour. */
    void DrawOutlineIn(juce::Colour colour);
    /** Drawn after the fill; the outline by default. */
    virtual void DrawOverlay(const ScreenState& state) { DrawOutline(state); }
    /** The fill colour: the alpha colour when set, else the foreground. */
    static juce::Colour FillColour(const ScreenState& state);

    /** Triangle strip of a polyline of interleaved x, y points (width in pixels). */
    static void StripAlong(const std::vector<float>& points, float width, std::vector<float>& strip);

    // The wave screens' shared look: a wave over a centre line, shaded
    // between the two, strongest at the inner area's top and bottom.
    /** The y of the centre line. */
    static float Centre(const ScreenState& state) { return state.mPaddingY + state.mInnerHeight / 2.0f; }
    /** `points` closed along the centre line: (right, c), (left, c), (left, first y). */
    static void CloseAlongCentre(const std::vector<float>& points, float right, float left, const ScreenState& state,
                                 std::vector<float>& polygon);
    /** The one-pixel centre line across the whole width, in the current colour. */
    static void DrawCentreLine(const ScreenState& state);
    /** The cover pass of a wave screen: the fill colour at `pretty` opacity at
        the inner area's top and bottom, none at the centre line. */
    static void DrawCentreShade(const ScreenState& state, float pretty);
    /** The points of a wave screen's curve, i = 0 to the whole inner width:
        x = padding + i (or padding + t W when `alongPhase`), y from `value`
        (-1 to 1) of the phase t, which grows by 1 / (W - 1) per point.
        Nothing under 2 pixels. */
    template <class Value>
    static void WavePoints(const ScreenState& state, std::vector<float>& points, Value&& value, bool alongPhase = false)
    {
        points.clear();
        const float w = state.mInnerWidth;
        if (w < 2.0f || state.mInnerHeight <= 0.0f)
            return;
        const auto count = static_cast<std::size_t>(w) + 1;
        points.reserve(2 * count);
        const float step = 1.0f / (w - 1.0f);
        float t = 0.0f;
        for (std::size_t i = 0; i < count; ++i, t += step)
        {
            points.push_back(state.mPaddingX + (alongPhase ? t * w : static_cast<float>(i)));
            points.push_back(state.mInnerHeight * 0.5f * (value(t, i) + 1.0f) + state.mPaddingY);
        }
    }

    std::vector<float> mOutlineStrip;
    std::vector<float> mFillPolygon;

private:
    bool RegisterSlotImpl(const std::string& name) override;
    void EditRole(int role, float step);
    void DrawFrame(const ScreenState& state);
    /** The screen's own drawing in the current target and viewport. */
    void DrawPicture(const ScreenState& state);
    /** The kept picture copied to the viewport, drawn again first when the
        state, the viewport's size or the background changed; false when
        it cannot be kept (the frame is then drawn directly). */
    bool DrawKeptPicture(const ScreenState& state, juce::Colour background);
    void UpdateLayout();

    ScreenState mState;
    PublishedFrame<ScreenState> mPublished{[](ScreenState&) {}};
    juce::Point<float> mPaddingRatio{0.0f, 0.0f};
    juce::Point<int> mLastDragPoint;
    bool mDragHorizontal = false;
    bool mDragVertical = false;
    /** Roles whose host edit the current drag has opened. */
    std::vector<int> mOpenEdits;
    // Render thread only.
    std::uint32_t mBuiltSerial = ~0u;
    std::atomic<unsigned> mRebuilds{0};
    KeptPicture mPicture;
    std::atomic<bool> mKeepsPicture{true};
};
} // namespace Quilvane::JuceQuilvaneLib::QzCommon
