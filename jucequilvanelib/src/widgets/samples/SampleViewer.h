#pragma once
// The views of one slot of a shared sample memory, drawn in the editor's
// OpenGL pass. The message thread reduces the visible part of the sample to
// one (minimum, maximum) column per drawing unit whenever the sample, the
// zoom, the slot or the size changed, builds the geometry from the columns
// and publishes it; the render pass draws the latest published geometry and
// reads nothing else. "sampleviewer" fills the outline of each channel.

#include "DeclarativeUI/ComponentFXStack.h"
#include "DeclarativeUI/SampleMemory.h"
#include "DeclarativeUI/SmartComponent.h"
#include "Utils/PublishedFrame.h"

#include <juce_events/juce_events.h>
#include <rapidxml/rapidxml.hpp>

#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class WidgetRegistry;
}

class ISampleViewer : public DeclarativeUI::SmartComponent,
                      public DeclarativeUI::MultiSampleMemory::Listener,
                      private juce::AsyncUpdater
{
public:
    /** One drawing unit: its number, the minimum and the maximum. */
    struct Column
    {
        float mIndex;
        float mMin;
        float mMax;
    };
    using Columns = std::vector<Column>;

    ISampleViewer(const std::string& name, DeclarativeUI::MultiSampleMemory* memory, std::int64_t slot);
    ~ISampleViewer() override;

    void UpdateAfterChildrenLoading() override;
    void LayoutChildren() override;
    void resized() override;
    void LoadSpecificAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                                DeclarativeUI::SShared& shared) override;
    void RenderOpenGLWithinParentContext() override;
    void OnSampleChanged(std::int64_t slot) override;
    void OnMemoryDeleted() override {}

    void NewZoom(double visibleFraction, double startFraction);
    void SetCurveColour(juce::Colour colour);
    /** Recomputes the columns and the geometry now when something changed
        (the message thread does it on its own soon after a change). */
    void Rebuild();

    double GetZoomStart() const { return mZoomStart; }
    double GetZoomEnd() const { return mZoomEnd; }
    const Columns& GetColumns(int channel) const { return channel == 0 ? mFirst : mSecond; }
    juce::Colour GetCurveColour() const;
    /** How many times the columns were computed. */
    int GetReductionCount() const { return mReductions; }

    /** A viewer of class V on the memory of "memory-index" and the slot of
        "listen-slot" (the widget factory's creator of each viewer tag). */
    template <class V>
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    CreateViewer(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::ISampleMemory* memory,
                 DeclarativeUI::SShared& shared)
    {
        const std::int64_t slot = DeclarativeUI::MultiSampleMemory::RegisterListenerFromXml(element, shared);
        return std::make_unique<V>(name, dynamic_cast<DeclarativeUI::MultiSampleMemory*>(memory), slot);
    }

    /** The columns of one channel of `sample` between the zoom fractions:
        the minimum and maximum of each column's frames, or the interpolated
        curve when a column covers less than one frame. */
    static void Reduce(const std::vector<float>& values, std::int64_t frames, double zoomStart, double zoomEnd,
                       int count, Columns& columns);

protected:
    /** What the render pass draws: filled by the message thread. */
    struct Geometry
    {
        std::vector<float> mFirst;
        std::vector<float> mSecond;
        float mWidth = 0.0f;
        float mHeight = 0.0f;
        juce::Colour mColour;
    };
    virtual void GetMargins(float& marginX, float& marginY, float width, float height) const;
    virtual void BuildWaveformGeometry(const Columns& first, const Columns& second, Geometry& geometry) = 0;
    virtual void DrawWaveform(const Geometry& geometry) = 0;

    float mMarginX = 0.0f;
    float mMarginY = 0.0f;
    float mDrawingHeight = 0.0f;
    float mDrawingWidth = 0.0f;

private:
    void handleAsyncUpdate() override { Rebuild(); }
    void MarkDirty();

    Columns mFirst;
    Columns mSecond;
    ComponentFXStack::StateColour mCurveColour;
    bool mDirty = true;
    double mZoomStart = 0.0;
    double mZoomEnd = 1.0;
    int mReductions = 0;
    PublishedFrame<Geometry> mGeometry{[](Geometry& geometry) {
        geometry.mFirst.reserve(8192);
        geometry.mSecond.reserve(8192);
    }};
    DeclarativeUI::SignalOf<void(double, double)> mZoomChanged;
    DeclarativeUI::SignalOf<void(double)> mLengthChanged;
    DeclarativeUI::SignalOf<void(int)> mSampleLength;
    DeclarativeUI::SignalOf<void(double, double)> mSampleLengthAndSR;
};

/** The filled outline of each channel, on one centre line. */
class SampleViewer : public ISampleViewer
{
public:
    using ISampleViewer::ISampleViewer;
    /** "memory-index", "listen-slot" and "curve-color". */
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(const rapidxml::xml_node<>* element,
                                                                 const std::string& name,
                                                                 DeclarativeUI::ISampleMemory* memory,
                                                                 DeclarativeUI::SShared& shared);

    /** The published outline of the first or second channel. */
    const std::vector<float>& GetOutline(int channel) const { return channel == 0 ? mFirstOutline : mSecondOutline; }

protected:
    void GetMargins(float& marginX, float& marginY, float width, float height) const override;
    void BuildWaveformGeometry(const Columns& first, const Columns& second, Geometry& geometry) override;
    void DrawWaveform(const Geometry& geometry) override;

private:
    std::vector<float> mFirstOutline;
    std::vector<float> mSecondOutline;
};

void RegisterSampleViewer(DeclarativeUI::WidgetRegistry& registry);
} // namespace Quilvane::JuceQuilvaneLib
