#pragma once
// The record of one screen-description build: the constants (in the GUI
// builder's shared object, whose readers the builder uses), the components,
// actions, senders and receivers by name, and the owned actions.

#include "Midi/Controllers/SysexComponent.h"
#include "Utils/SShared.h"

#include <rapidxml/rapidxml.hpp>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::WrapperLib
{
class OutputHWManager;
class IControllerFace;

/** Makes the component of a description tag from its element and title, its attributes read;
    null when it yields none. */
using SysexComponentCreator =
    std::function<std::unique_ptr<SysexComponent>(SysexShared&, const rapidxml::xml_node<>&, const std::string&)>;

class SysexShared : public JuceQuilvaneLib::DeclarativeUI::SShared
{
public:
    SysexShared(OutputHWManager* manager, IControllerFace* controller, SysexComponent* root);
    ~SysexShared() override;

    /** The signals or slots registered under the name; CException
        "[SYXML] '<name>' not found in components and actions." otherwise. */
    JuceQuilvaneLib::DeclarativeUI::Signals* GetSender(const std::string& name) override;
    JuceQuilvaneLib::DeclarativeUI::Slots* GetReceiver(const std::string& name) override;

    std::map<std::string, SysexComponent*> mSysexComponents;
    std::map<std::string, ISysexAction*> mSysexActions;
    std::map<std::string, JuceQuilvaneLib::DeclarativeUI::Signals*> mSenders;
    std::map<std::string, JuceQuilvaneLib::DeclarativeUI::Slots*> mReceivers;
    std::vector<std::unique_ptr<ISysexAction>> mOwnedActions;
    /** The component classes by description tag ("syxcomponent" from the start). */
    std::map<std::string, SysexComponentCreator> mCreators;

    OutputHWManager* mManager;
    IControllerFace* mController;
    SysexComponent* mRoot;
};
} // namespace Quilvane::WrapperLib
