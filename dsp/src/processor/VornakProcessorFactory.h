#pragma once
// The factory the processor library hands to the bundle: it describes the
// library (interface level, version, vendor and product texts) and creates
// processor instances.

#include "ProcessorInterface.h"

namespace Quilvane
{
namespace Processor
{
class VornakProcessorFactory final : public IProcessorFactory
{
public:
    static constexpr const char* kVersionText = "2.0.2.6369";
    static constexpr const char* kVendorText = "Quilvane";
    static constexpr const char* kProductText = "Orvella";
    static constexpr int32_t kInterfaceLevel = 9;

    VornakProcessorFactory();
    ~VornakProcessorFactory() override = default;

    /** 9. */
    int32_t GetInterfaceLevel() noexcept override;
    /** A new processor (its IProcessor_V9 face), destroyed by its own deleting
        destructor; null when it cannot be allocated or built. */
    IProcessor* CreateProcessor() noexcept override;

    const char* GetVersion() const { return mVersion; }
    const char* GetVendor() const { return mVendor; }
    const char* GetProductName() const { return mProductName; }

private:
    // Read by the bundle at fixed offsets (see ProcessorInterface.h).
    char mVersion[kFactoryTextSize];
    char mVendor[kFactoryTextSize];
    char mProductName[kFactoryTextSize];

    friend struct VornakProcessorFactoryLayout;
};
} // namespace Processor
} // namespace Quilvane
