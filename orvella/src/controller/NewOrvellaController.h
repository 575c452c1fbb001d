#pragma once
// Makes the product's controller for the plug-in's entry points, which need
// only its edit-controller face and not the controller's whole declaration.

namespace Steinberg::Vst
{
class IEditController;
}

namespace Quilvane::Vornak
{
/** A new product controller as the host's edit controller (one reference, the
    caller's); throws what the controller's construction throws. */
Steinberg::Vst::IEditController* NewOrvellaController();
} // namespace Quilvane::Vornak
