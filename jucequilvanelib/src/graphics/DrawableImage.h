#pragma once
// A composite drawable that also draws a bitmap of the image cache ("bg-image"),
// stretched over its rectangle and clipped to its outline when its corners
// are rounded.

#include "graphics/ADrawable.h"

namespace Quilvane::JuceQuilvaneLib
{
class DrawableImage : public ADrawable
{
public:
    using ADrawable::ADrawable;

    /** Background, image, border, text, foreground. */
    void Paint(juce::Graphics& g) override;
    /** The drawable's attributes, then "bg-image" (never prefixed). */
    void InitFromXML(const Node* node, const Node* style, const DeclarativeUI::SShared& shared,
                     const std::string& prefix, bool readBounds) override;

    std::shared_ptr<ADrawable> Snapshot() const override;

    const std::string& GetImageKey() const { return mImageKey; }

private:
    std::string mImageKey;
};
} // namespace Quilvane::JuceQuilvaneLib
