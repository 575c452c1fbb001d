#pragma once
// The base of the components that carry a placement rule relative to a
// reference component: the custom combobox, and the popups it opens (which
// place themselves by the rule the combobox hands them).

#include "DeclarativeUI/ReferencePosition.h"

namespace Quilvane::JuceQuilvaneLib
{
class ReferencePositionHandler
{
public:
    virtual ~ReferencePositionHandler() = default;

    DeclarativeUI::ReferencePosition mReferencePosition;
};
} // namespace Quilvane::JuceQuilvaneLib
