#include "Midi/Controllers/SysexShared.h"

#include "CException.h"

namespace Quilvane::WrapperLib
{
namespace
{
template <class Map>
auto FindRegistered(const Map& map, const std::string& name)
{
    const auto found = map.find(name);
    if (found == map.end())
        QUILVANE_THROW("[SYXML] '" + name + "' not found in components and actions.");
    return found->second;
}
} // namespace

SysexShared::SysexShared(OutputHWManager* manager, IControllerFace* controller, SysexComponent* root)
    : mManager(manager), mController(controller), mRoot(root)
{
    mMacroSyntax = false;
    mCreators["syxcomponent"] = [](SysexShared&, const rapidxml::xml_node<>&, const std::string& title) {
        return std::make_unique<SysexComponent>(title);
    };
}

SysexShared::~SysexShared() = default;

JuceQuilvaneLib::DeclarativeUI::Signals* SysexShared::GetSender(const std::string& name)
{
    return FindRegistered(mSenders, name);
}

JuceQuilvaneLib::DeclarativeUI::Slots* SysexShared::GetReceiver(const std::string& name)
{
    return FindRegistered(mReceivers, name);
}
} // namespace Quilvane::WrapperLib
