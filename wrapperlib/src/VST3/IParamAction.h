#pragma once
// A parameter action of the controller's slots: declared in the actions XML (or by
// the product), it listens to parameters.

#include "Params/IParamListener.h"

namespace Quilvane::WrapperLib
{
/** A parameter action declared in the actions XML; it listens to parameters. */
class IParamAction : public IParamListener
{
};
} // namespace Quilvane::WrapperLib
