#pragma once
// The face of a control that draws a highlighted region of its own range (a
// sound-design tip): the data parameter that holds the region and the
// default region it makes when a tip is created on it.

namespace Quilvane::JuceQuilvaneLib
{
class Highlightable
{
public:
    virtual ~Highlightable() = default;
    /** The id of the region's data parameter (8 bytes: start and end, -1 for none). */
    virtual int GetRegionParamId() const = 0;
    /** Sets a default region when none is set. */
    virtual void CreateDefaultRegion() = 0;
};
} // namespace Quilvane::JuceQuilvaneLib
