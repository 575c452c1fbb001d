#pragma once
// A component that holds a highlighted region in a data parameter of its
// own, for the highlight container: the container binds itself to that
// parameter, asks for a default region and removes it.

namespace Quilvane::JuceQuilvaneLib
{
class Highlightable
{
public:
    /** The id of the parameter that holds the region (-1 when none). */
    virtual int GetHighlightParamId() = 0;
    /** Puts a default region at the component's current value when there is none. */
    virtual void CreateHighlight() = 0;
    virtual void RemoveHighlight() = 0;

protected:
    ~Highlightable() = default;
};
} // namespace Quilvane::JuceQuilvaneLib
