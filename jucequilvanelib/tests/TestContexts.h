#pragma once
// Graphics contexts for the drawing tests: one that passes every call on to
// another context, and a software renderer that counts its whole-pixel fills.

#include <juce_graphics/juce_graphics.h>

namespace guitest
{
/** Passes every call on to the context it wraps: the same pixels through a
    context that is not that context itself (as the OpenGL renderer is not
    the software one). A test overrides the calls it watches. */
class ForwardingContext : public juce::LowLevelGraphicsContext
{
public:
    explicit ForwardingContext(juce::LowLevelGraphicsContext& inner) : mInner(inner) {}

    bool isVectorDevice() const override { return mInner.isVectorDevice(); }
    void setOrigin(juce::Point<int> p) override { mInner.setOrigin(p); }
    void addTransform(const juce::AffineTransform& t) override { mInner.addTransform(t); }
    float getPhysicalPixelScaleFactor() override { return mInner.getPhysicalPixelScaleFactor(); }
    bool clipToRectangle(const juce::Rectangle<int>& r) override { return mInner.clipToRectangle(r); }
    bool clipToRectangleList(const juce::RectangleList<int>& r) override { return mInner.clipToRectangleList(r); }
    void excludeClipRectangle(const juce::Rectangle<int>& r) override { mInner.excludeClipRectangle(r); }
    void clipToPath(const juce::Path& p, const juce::AffineTransform& t) override { mInner.clipToPath(p, t); }
    void clipToImageAlpha(const juce::Image& i, const juce::AffineTransform& t) override
    {
        mInner.clipToImageAlpha(i, t);
    }
    bool clipRegionIntersects(const juce::Rectangle<int>& r) override { return mInner.clipRegionIntersects(r); }
    juce::Rectangle<int> getClipBounds() const override { return mInner.getClipBounds(); }
    bool isClipEmpty() const override { return mInner.isClipEmpty(); }
    void saveState() override { mInner.saveState(); }
    void restoreState() override { mInner.restoreState(); }
    void beginTransparencyLayer(float opacity) override { mInner.beginTransparencyLayer(opacity); }
    void endTransparencyLayer() override { mInner.endTransparencyLayer(); }
    void setFill(const juce::FillType& f) override { mInner.setFill(f); }
    void setOpacity(float o) override { mInner.setOpacity(o); }
    void setInterpolationQuality(juce::Graphics::ResamplingQuality q) override { mInner.setInterpolationQuality(q); }
    void fillRect(const juce::Rectangle<int>& r, bool replace) override { mInner.fillRect(r, replace); }
    void fillRect(const juce::Rectangle<float>& r) override { mInner.fillRect(r); }
    void fillRectList(const juce::RectangleList<float>& l) override { mInner.fillRectList(l); }
    void fillPath(const juce::Path& p, const juce::AffineTransform& t) override { mInner.fillPath(p, t); }
    void drawImage(const juce::Image& i, const juce::AffineTransform& t) override { mInner.drawImage(i, t); }
    void drawLine(const juce::Line<float>& l) override { mInner.drawLine(l); }
    void setFont(const juce::Font& f) override { mInner.setFont(f); }
    const juce::Font& getFont() override { return mInner.getFont(); }
    void drawGlyph(int glyph, const juce::AffineTransform& t) override { mInner.drawGlyph(glyph, t); }

private:
    juce::LowLevelGraphicsContext& mInner;
};

/** A software renderer that counts the whole-pixel rectangles it fills. */
class FillCountingRenderer : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    using juce::LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;

    void fillRect(const juce::Rectangle<int>& r, bool replace) override
    {
        ++mFills;
        juce::LowLevelGraphicsSoftwareRenderer::fillRect(r, replace);
    }

    int Fills() const { return mFills; }

private:
    int mFills = 0;
};
} // namespace guitest
