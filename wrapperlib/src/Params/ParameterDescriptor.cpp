#include "Params/ParameterDescriptor.h"

namespace Quilvane::WrapperLib
{
// A set holds tens of thousands of descriptors.
static_assert(sizeof(void*) != 8 || sizeof(ParameterDescriptor) <= 176, "a descriptor stays compact");
static_assert(ParameterDescriptor::kParamTransferTarget < (std::uint64_t(1) << 32) &&
                  ParameterDescriptor::kIsMacroNameParam < (std::uint64_t(1) << 32),
              "flag bits fit a FlagWord");

ParameterDescriptor::ParameterDescriptor() : mDefaultValue(0.5f)
{
}

void ParameterDescriptor::SetSavedInPrefFile()
{
    mFlags = (mFlags | kSavedInPrefFile | kNotSetModified) & ~std::uint64_t(kSavedInState | kSavedInPreset);
}

void ParameterDescriptor::SetNotSetModified()
{
    mFlags = (mFlags | kNotSetModified) & ~std::uint64_t(kSavedInState | kSavedInPreset);
}

void ParameterDescriptor::SetMeterValue()
{
    mFlags = (mFlags & ~std::uint64_t(kSavedInState | kSavedInPreset | kNotSetModified)) | kNotSetModified;
    mVstFlags = kVstMeterValue;
}

void ParameterDescriptor::SetMappingParam()
{
    mMappingFlags |= kIsMappingParam;
    mFlags |= kSavedInState | kSavedInPreset;
    const std::int32_t none = -1;
    mDefaultValue.SetData(&none, sizeof(none));
}

void ParameterDescriptor::SetAudioSamplePath()
{
    mFlags |= kAudioSamplePath;
    mDefaultValue.SetData(nullptr, kAudioSamplePathSize);
}

void ParameterDescriptor::SetAudioSampleObject()
{
    mFlags |= kAudioSampleObject | kVariableSize;
}
} // namespace Quilvane::WrapperLib
