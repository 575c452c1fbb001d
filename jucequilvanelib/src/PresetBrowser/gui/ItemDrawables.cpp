#include "PresetBrowser/gui/ItemDrawables.h"

#include "graphics/ADrawable.h"
#include "graphics/DrawableImage.h"
#include "graphics/StrokeDrawable.h"

#include "CException.h"

namespace Quilvane::JuceQuilvaneLib
{
std::unique_ptr<IDrawable> CopyDrawable(const IDrawable& drawable)
{
    // Most derived first: an image and a line are drawables of their own kinds.
    if (const auto* image = dynamic_cast<const DrawableImage*>(&drawable))
        return std::make_unique<DrawableImage>(*image);
    if (const auto* line = dynamic_cast<const DrawableLine*>(&drawable))
        return std::make_unique<DrawableLine>(*line);
    if (const auto* composite = dynamic_cast<const ADrawable*>(&drawable))
        return std::make_unique<ADrawable>(*composite);
    throw CException("Can't copy drawable " + drawable.GetName() + ": Unknown drawable type.", "CopyDrawable",
                     __LINE__);
}
} // namespace Quilvane::JuceQuilvaneLib
