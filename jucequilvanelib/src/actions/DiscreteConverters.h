#pragma once
// Discrete converters: actions that turn an index into the value of their
// child of that index (a text, a colour, one to three integers, one or two
// doubles or a gradient) and send it on a named signal. The index comes from
// a signal or a slot call, from a discrete parameter, or from a constant
// sent once when the output is connected.

#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/Signals.h"

#include <rapidxml/rapidxml.hpp>

#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class ActionFactory;
class SShared;
} // namespace DeclarativeUI

class DiscreteSignalConverter : public DeclarativeUI::Signals,
                                public DeclarativeUI::Slots,
                                public DeclarativeUI::ISmartComponentListener
{
public:
    using Node = rapidxml::xml_node<>;

    enum EType
    {
        eString = 0,
        eColor,
        eInt,
        eDouble,
        eStringInt,
        eIntInt,
        eIntIntInt,
        eDoubleDouble,
        eGradient
    };

    struct SChildInfo
    {
        std::string mString;
        std::string mColor;
        int mInt1 = 0;
        int mInt2 = 0;
        int mInt3 = 0;
        double mDouble1 = 0.0;
        double mDouble2 = 0.0;
        bool mIgnored = false;
    };

    DiscreteSignalConverter(const std::string& name, EType type, const std::vector<SChildInfo>& children);
    ~DiscreteSignalConverter() override;

    /** Creation function of "discrete_signal_converter". */
    static DeclarativeUI::ISmartComponentListener* Create(const Node* element, const std::string& name,
                                                          DeclarativeUI::SShared& shared);
    /** Reads "type" and the "child" elements; `tag` names the converter kind in errors. */
    static void GetTypeAndChildrenInfo(const Node* element, const std::string& name, DeclarativeUI::SShared& shared,
                                       EType& type, std::vector<SChildInfo>& children, const std::string& tag);
    static std::string GetSignalName(EType type);

    /** Connects a void() signal to "ConvertVoid", any other to "Convert". */
    virtual bool ConnectInputSignal(DeclarativeUI::Signals& source, const std::string& signal);
    /** Connects the output signal of the converter's type to the slot text. */
    virtual bool ConnectOutputSlot(DeclarativeUI::Slots& target, const std::string& slot);
    /** Sends child `index`; an index outside the children, an ignored child
        or a disabled converter sends nothing. */
    void EmitChildValue(int index);

    EType GetType() const { return mType; }
    const std::vector<SChildInfo>& GetChildren() const { return mChildren; }

protected:
    bool RegisterSignalImpl(const std::string& name) override;
    /** Reads "src"/"signal" and "dest"/"slot" and connects them. */
    static void ConnectFromXml(DiscreteSignalConverter& converter, const Node* element, const std::string& name,
                               DeclarativeUI::SShared& shared);

    EType mType;
    std::vector<SChildInfo> mChildren;
    bool mEnabled = true;
    std::vector<std::shared_ptr<void>> mOutputs;
    std::shared_ptr<DiscreteSignalConverter*> mAlive;
};

class DiscreteParamConverter : public DeclarativeUI::IViewControlled, public DiscreteSignalConverter
{
public:
    DiscreteParamConverter(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                           unsigned paramId, EType type, const std::vector<SChildInfo>& children);

    /** Creation function of "discrete_param_converter". */
    static DeclarativeUI::ISmartComponentListener* Create(const Node* element, const std::string& name,
                                                          DeclarativeUI::SShared& shared);

    void UpdateViewFromModel(int index) override;
    void OnGUIBuilt() override;
    /** Sets the parameter to value index `index` (nothing outside its values). */
    void SetParamValueIndex(int index);
    /** The parameter's current value index. */
    int GetCurrentIndex() const;

private:
    void RegisterParameterSlots();

    bool mSignalOnParamChanged = true;
};

class DiscreteConstantConverter : public DiscreteSignalConverter
{
public:
    using DiscreteSignalConverter::DiscreteSignalConverter;

    /** Creation function of "discrete_constant_converter". */
    static DeclarativeUI::ISmartComponentListener* Create(const Node* element, const std::string& name,
                                                          DeclarativeUI::SShared& shared);
    /** Connects, then sends the constant's child (also when the connection failed). */
    bool ConnectOutputSlot(DeclarativeUI::Slots& target, const std::string& slot) override;

private:
    int mConstant = -1;
};

/** Registers the three converter tags. */
void RegisterDiscreteConverterActions(DeclarativeUI::ActionFactory& factory);
} // namespace Quilvane::JuceQuilvaneLib
