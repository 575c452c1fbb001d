#include "DeclarativeUI/IComponentFlasher.h"

#include "DeclarativeUI/ActionFactory.h"

#include "CException.h"

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
std::unique_ptr<IComponentFlasher> IComponentFlasher::Make(const std::string& name, const Options& options)
{
    // The actions register the maker with the action factory.
    ActionFactory::GetInstance();
    if (!GetMaker())
        QUILVANE_THROW("[ComponentFlasher] " + name + ": no flasher maker is registered");
    return GetMaker()(name, options);
}
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
