#include "actions/DiscreteConverters.h"

#include "DeclarativeUI/ActionFactory.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "Utils/XMLUtilsSignals.h"
#include "graphics/Gradient.h"

#include "CException.h"

#include <cfloat>
#include <climits>
#include <cstdio>

namespace Quilvane::JuceQuilvaneLib
{
namespace ui = DeclarativeUI;

namespace
{
using StringSig = void(const std::string&);
using IntSig = void(int);
using DoubleSig = void(double);
using StringIntSig = void(const std::string&, int);
using IntIntSig = void(int, int);
using IntIntIntSig = void(int, int, int);
using DoubleDoubleSig = void(double, double);

struct OutputRow
{
    const char* mTypeText;
    const char* mSignal;
    int mKind;
};

// By type.
constexpr OutputRow kOutputs[] = {
    {"string", "StringChanged", ui::e_void_string},
    {"color", "ColorChanged", ui::e_void_string},
    {"int", "IntChanged", ui::e_void_int},
    {"double", "DoubleChanged", ui::e_void_double},
    {"string_int", "StringIntChanged", ui::e_void_string_int},
    {"int_int", "IntIntChanged", ui::e_void_int_int},
    {"int_int_int", "IntIntIntChanged", ui::e_void_int_int_int},
    {"double_double", "DoubleDoubleChanged", ui::e_void_double_double},
    {"gradient", "GradientChanged", ui::e_void_string},
};

template <class Signature>
std::shared_ptr<void> MakeSignal()
{
    return std::make_shared<ui::SignalOf<Signature>>();
}

template <class Signature, class... Args>
void Send(const std::shared_ptr<void>& signal, Args&&... args)
{
    if (signal != nullptr)
        (*static_cast<ui::SignalOf<Signature>*>(signal.get()))(std::forward<Args>(args)...);
}

int RequiredInt(const rapidxml::xml_node<>* child, const char* name, const ui::SShared& shared)
{
    XMLUtils::RequireAttribute(child->first_attribute(name), __FILE__, __LINE__, name);
    return XMLUtils::GetIntAttributeMax(name, child, nullptr, shared, 0, INT_MAX);
}

double RequiredDouble(const rapidxml::xml_node<>* child, const char* name, const ui::SShared& shared)
{
    XMLUtils::RequireAttribute(child->first_attribute(name), __FILE__, __LINE__, name);
    return XMLUtils::GetDoubleAttributeMax(name, child, nullptr, shared, 0.0, DBL_MAX);
}

std::string RequiredConverterText(const rapidxml::xml_node<>* child, const char* name, const ui::SShared& shared)
{
    XMLUtils::RequireAttribute(child->first_attribute(name), __FILE__, __LINE__, name);
    return shared.Substitute(child->first_attribute(name)->value());
}
} // namespace

// ---------------------------------------------------------------- DiscreteSignalConverter

DiscreteSignalConverter::DiscreteSignalConverter(const std::string& name, EType type,
                                                 const std::vector<SChildInfo>& children)
    : ISmartComponentListener(name), mType(type), mChildren(children), mOutputs(std::size(kOutputs)),
      mAlive(std::make_shared<DiscreteSignalConverter*>(this))
{
    std::weak_ptr<DiscreteSignalConverter*> alive = mAlive;
    const auto self = [alive]() -> DiscreteSignalConverter* {
        const auto locked = alive.lock();
        return locked ? *locked : nullptr;
    };
    RegisterSlot("Convert", ui::e_void_int, ui::SlotFunction<IntSig>([self](int index) {
                     if (auto* converter = self())
                         converter->EmitChildValue(index);
                 }));
    RegisterSlot("ConvertVoid", ui::e_void_void, ui::SlotFunction<void()>([self] {
                     if (auto* converter = self())
                         for (std::size_t i = 0; i < converter->mChildren.size(); ++i)
                             converter->EmitChildValue(static_cast<int>(i));
                 }));
    // The index of a change is checked: one outside the children changes nothing.
    if (mType == eString || mType == eColor)
        RegisterSlot("ChangeChildValue", ui::e_void_string_int,
                     ui::SlotFunction<StringIntSig>([self](const std::string& value, int index) {
                         auto* converter = self();
                         if (converter == nullptr || index < 0 ||
                             index >= static_cast<int>(converter->mChildren.size()))
                             return;
                         SChildInfo& child = converter->mChildren[static_cast<std::size_t>(index)];
                         (converter->mType == eString ? child.mString : child.mColor) = value;
                     }));
    else if (mType == eInt)
        RegisterSlot("ChangeChildValue", ui::e_void_int_int, ui::SlotFunction<IntIntSig>([self](int value, int index) {
                         auto* converter = self();
                         if (converter != nullptr && index >= 0 &&
                             index < static_cast<int>(converter->mChildren.size()))
                             converter->mChildren[static_cast<std::size_t>(index)].mInt1 = value;
                     }));
    RegisterSlot("SetDisabled", ui::e_void_int, ui::SlotFunction<IntSig>([self](int disabled) {
                     if (auto* converter = self())
                         converter->mEnabled = disabled <= 0;
                 }));
}

DiscreteSignalConverter::~DiscreteSignalConverter() = default;

std::string DiscreteSignalConverter::GetSignalName(EType type)
{
    return kOutputs[type].mSignal;
}

bool DiscreteSignalConverter::RegisterSignalImpl(const std::string& name)
{
    static constexpr EType kOrder[] = {eDoubleDouble, eIntInt,   eIntIntInt, eStringInt, eString,
                                       eColor,        eGradient, eDouble,    eInt};
    for (const EType type : kOrder)
    {
        if (name != kOutputs[type].mSignal)
            continue;
        std::shared_ptr<void> signal;
        switch (type)
        {
        case eDoubleDouble:
            signal = MakeSignal<DoubleDoubleSig>();
            break;
        case eIntInt:
            signal = MakeSignal<IntIntSig>();
            break;
        case eIntIntInt:
            signal = MakeSignal<IntIntIntSig>();
            break;
        case eStringInt:
            signal = MakeSignal<StringIntSig>();
            break;
        case eDouble:
            signal = MakeSignal<DoubleSig>();
            break;
        case eInt:
            signal = MakeSignal<IntSig>();
            break;
        default:
            signal = MakeSignal<StringSig>();
            break;
        }
        mOutputs[type] = signal;
        switch (kOutputs[type].mKind)
        {
        case ui::e_void_string:
            RegisterSignal(name, ui::e_void_string, static_cast<ui::SignalOf<StringSig>*>(signal.get()));
            break;
        case ui::e_void_int:
            RegisterSignal(name, ui::e_void_int, static_cast<ui::SignalOf<IntSig>*>(signal.get()));
            break;
        case ui::e_void_double:
            RegisterSignal(name, ui::e_void_double, static_cast<ui::SignalOf<DoubleSig>*>(signal.get()));
            break;
        case ui::e_void_string_int:
            RegisterSignal(name, ui::e_void_string_int, static_cast<ui::SignalOf<StringIntSig>*>(signal.get()));
            break;
        case ui::e_void_int_int:
            RegisterSignal(name, ui::e_void_int_int, static_cast<ui::SignalOf<IntIntSig>*>(signal.get()));
            break;
        case ui::e_void_int_int_int:
            RegisterSignal(name, ui::e_void_int_int_int, static_cast<ui::SignalOf<IntIntIntSig>*>(signal.get()));
            break;
        default:
            RegisterSignal(name, ui::e_void_double_double, static_cast<ui::SignalOf<DoubleDoubleSig>*>(signal.get()));
            break;
        }
        return true;
    }
    return false;
}

void DiscreteSignalConverter::EmitChildValue(int index)
{
    if (mChildren.empty() && mType == eString)
        Send<StringSig>(mOutputs[eString], std::to_string(index));
    if (index < 0 || index >= static_cast<int>(mChildren.size()))
        return;
    const SChildInfo& child = mChildren[static_cast<std::size_t>(index)];
    if (child.mIgnored || !mEnabled)
        return;
    const std::shared_ptr<void>& output = mOutputs[mType];
    switch (mType)
    {
    case eString:
        Send<StringSig>(output, child.mString);
        break;
    case eColor:
    case eGradient:
        Send<StringSig>(output, child.mColor);
        break;
    case eInt:
        Send<IntSig>(output, child.mInt1);
        break;
    case eDouble:
        Send<DoubleSig>(output, child.mDouble1);
        break;
    case eStringInt:
        Send<StringIntSig>(output, child.mString, child.mInt1);
        break;
    case eIntInt:
        Send<IntIntSig>(output, child.mInt1, child.mInt2);
        break;
    case eIntIntInt:
        Send<IntIntIntSig>(output, child.mInt1, child.mInt2, child.mInt3);
        break;
    case eDoubleDouble:
        Send<DoubleDoubleSig>(output, child.mDouble1, child.mDouble2);
        break;
    }
}

void DiscreteSignalConverter::GetTypeAndChildrenInfo(const Node* element, const std::string& name, ui::SShared& shared,
                                                     EType& type, std::vector<SChildInfo>& children,
                                                     const std::string& tag)
{
    children.clear();
    const auto* typeAttribute = element->first_attribute("type");
    XMLUtils::RequireAttribute(typeAttribute, __FILE__, __LINE__, "type", name);
    const std::string typeText = typeAttribute->value();
    bool known = false;
    for (std::size_t i = 0; i < std::size(kOutputs) && !known; ++i)
        if (typeText == kOutputs[i].mTypeText)
        {
            type = static_cast<EType>(i);
            known = true;
        }
    if (!known)
        QUILVANE_THROW("[" + tag + "] Unknown type " + typeText);

    ui::UIBuilderUtils::ExpandArrayNodes(
        const_cast<Node*>(element), shared, "child",
        [&](Node* child) {
            SChildInfo info;
            if (XMLUtils::GetBoolAttribute("ignore", child, nullptr, shared, false))
            {
                if (child->first_attribute("string") || child->first_attribute("int") ||
                    child->first_attribute("color"))
                    QUILVANE_THROW("[" + tag + "] ignored child can't have a value." + name);
                info.mIgnored = true;
                children.push_back(info);
                return;
            }
            switch (type)
            {
            case eString:
                info.mString = RequiredConverterText(child, "string", shared);
                break;
            case eColor:
            {
                XMLUtils::RequireAttribute(child->first_attribute("color"), __FILE__, __LINE__, "color");
                const juce::Colour colour = AColour::GetColourFromAttribute(child->first_attribute("color"), shared);
                char text[9];
                std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(colour.getARGB()));
                info.mColor = text;
                break;
            }
            case eInt:
                info.mInt1 = RequiredInt(child, "int", shared);
                break;
            case eDouble:
                info.mDouble1 = RequiredDouble(child, "double", shared);
                break;
            case eStringInt:
                info.mString = RequiredConverterText(child, "string", shared);
                info.mInt1 = RequiredInt(child, "int", shared);
                break;
            case eIntInt:
                info.mInt1 = RequiredInt(child, "int1", shared);
                info.mInt2 = RequiredInt(child, "int2", shared);
                break;
            case eIntIntInt:
                info.mInt1 = RequiredInt(child, "int1", shared);
                info.mInt2 = RequiredInt(child, "int2", shared);
                info.mInt3 = RequiredInt(child, "int3", shared);
                break;
            case eDoubleDouble:
                info.mDouble1 = RequiredDouble(child, "double1", shared);
                info.mDouble2 = RequiredDouble(child, "double2", shared);
                break;
            case eGradient:
                info.mColor = Gradient::ToString(
                    Gradient::ParseGradientColor(RequiredConverterText(child, "gradient", shared), &shared));
                break;
            }
            children.push_back(info);
        },
        ui::UIBuilderUtils::kNumericLoopVariables);
}

bool DiscreteSignalConverter::ConnectInputSignal(ui::Signals& source, const std::string& signal)
{
    const int kind = source.GetSignalKind(signal);
    ui::SignalConnector connector(source, *this);
    return connector.Connect(signal, kind == ui::e_void_void ? "ConvertVoid" : "Convert");
}

bool DiscreteSignalConverter::ConnectOutputSlot(ui::Slots& target, const std::string& slot)
{
    ui::SignalConnector connector(*this, target);
    return connector.Connect(GetSignalName(mType), slot);
}

void DiscreteSignalConverter::ConnectFromXml(DiscreteSignalConverter& converter, const Node* element,
                                             const std::string& name, ui::SShared& shared)
{
    std::string signal;
    std::string source;
    if (ui::Signals* sender = XMLUtils::GetSignalSource(shared, element, signal, source))
        if (!converter.ConnectInputSignal(*sender, signal))
            QUILVANE_THROW("Cannot connect signal " + signal + " from component (" + source +
                           ") to discrete converter (" + name + ")");
    std::string slot;
    std::string destination;
    if (ui::Slots* receiver = XMLUtils::GetSlotDestination(shared, element, slot, destination))
        if (!converter.ConnectOutputSlot(*receiver, slot))
            QUILVANE_THROW("Cannot connect discrete converter (" + name + ") to slot " + slot + " for component (" +
                           destination + ")");
}

ui::ISmartComponentListener* DiscreteSignalConverter::Create(const Node* element, const std::string& name,
                                                             ui::SShared& shared)
{
    EType type = eString;
    std::vector<SChildInfo> children;
    GetTypeAndChildrenInfo(element, name, shared, type, children, "discrete_signal_converter");
    auto converter = std::make_unique<DiscreteSignalConverter>(name, type, children);
    ConnectFromXml(*converter, element, name, shared);
    return converter.release();
}

// ---------------------------------------------------------------- DiscreteParamConverter

DiscreteParamConverter::DiscreteParamConverter(const std::string& name, ui::IParameterControllerGenerator* generator,
                                               unsigned paramId, EType type, const std::vector<SChildInfo>& children)
    : IViewControlled(generator, {paramId}, nullptr, 0), DiscreteSignalConverter(name, type, children)
{
}

ui::ISmartComponentListener* DiscreteParamConverter::Create(const Node* element, const std::string& name,
                                                            ui::SShared& shared)
{
    const unsigned paramId = ui::RequireMainParamId(element, name, shared);
    EType type = eString;
    std::vector<SChildInfo> children;
    GetTypeAndChildrenInfo(element, name, shared, type, children, "discrete_param_converter");
    auto converter = std::make_unique<DiscreteParamConverter>(name, shared.mParamGenerator, paramId, type, children);
    ui::IParameterController* controller = converter->GetParamController(0);
    if (controller == nullptr || controller->GetValueNames().empty())
        QUILVANE_THROW(name + ": parameter " + std::to_string(paramId) + " of component None is not discrete");
    const int count = controller->GetNbDiscreteValues();
    if (converter->mChildren.empty())
    {
        const std::vector<std::string> names = controller->GetValueNames();
        for (int i = 0; i < count; ++i)
        {
            SChildInfo child;
            if (type == eInt)
                child.mInt1 = i;
            else if (type == eString)
                child.mString = static_cast<std::size_t>(i) < names.size() ? names[static_cast<std::size_t>(i)] : "";
            else
                break;
            converter->mChildren.push_back(child);
        }
    }
    if (static_cast<int>(converter->mChildren.size()) != count)
        QUILVANE_THROW(name + ": parameter " + controller->GetName() + " of component None has " +
                       std::to_string(count) + " values for " + std::to_string(converter->mChildren.size()) +
                       " children");
    converter->RegisterParameterSlots();
    converter->mSignalOnParamChanged =
        XMLUtils::GetBoolAttribute("signal_on_param_changed", element, nullptr, shared, true);
    ConnectFromXml(*converter, element, name, shared);
    return converter.release();
}

void DiscreteParamConverter::RegisterParameterSlots()
{
    std::weak_ptr<DiscreteSignalConverter*> alive = mAlive;
    const auto self = [alive]() -> DiscreteParamConverter* {
        const auto locked = alive.lock();
        return locked ? static_cast<DiscreteParamConverter*>(*locked) : nullptr;
    };
    RegisterSlot("SetParamValue", ui::e_void_int, ui::SlotFunction<IntSig>([self](int index) {
                     if (auto* converter = self())
                         converter->SetParamValueIndex(index);
                 }));
    const int count = GetParamController(0)->GetNbDiscreteValues();
    for (int i = 0; i < count; ++i)
        RegisterSlot("SetParamValue_" + std::to_string(i), ui::e_void_void, ui::SlotFunction<void()>([self, i] {
                         if (auto* converter = self())
                             converter->SetParamValueIndex(i);
                     }));
    RegisterSlot("ConvertAndSignalParam", ui::e_void_void, ui::SlotFunction<void()>([self] {
                     if (auto* converter = self())
                         converter->EmitChildValue(converter->GetCurrentIndex());
                 }));
}

int DiscreteParamConverter::GetCurrentIndex() const
{
    const ui::IParameterController* controller = GetParamController(0);
    return controller != nullptr ? controller->GetDiscreteIndex() : 0;
}

void DiscreteParamConverter::SetParamValueIndex(int index)
{
    ui::IParameterController* controller = GetParamController(0);
    if (controller == nullptr)
        return;
    const int count = controller->GetNbDiscreteValues();
    if (index < 0 || index >= count)
        return;
    SetParamValue(0, count == 1 ? 0.f : static_cast<float>(index) / static_cast<float>(count - 1));
}

void DiscreteParamConverter::UpdateViewFromModel(int /*index*/)
{
    if (mSignalOnParamChanged)
        EmitChildValue(GetCurrentIndex());
}

void DiscreteParamConverter::OnGUIBuilt()
{
    UpdateViewFromModel(0);
}

// ---------------------------------------------------------------- DiscreteConstantConverter

ui::ISmartComponentListener* DiscreteConstantConverter::Create(const Node* element, const std::string& name,
                                                               ui::SShared& shared)
{
    EType type = eString;
    std::vector<SChildInfo> children;
    GetTypeAndChildrenInfo(element, name, shared, type, children, "discrete_signal_converter");
    auto converter = std::make_unique<DiscreteConstantConverter>(name, type, children);
    XMLUtils::RequireAttribute(element->first_attribute("constant"), __FILE__, __LINE__, "constant", name);
    const int constant = XMLUtils::GetIntAttributeMax("constant", element, nullptr, shared, 0,
                                                      static_cast<int>(converter->mChildren.size()));
    if (constant < 0)
        QUILVANE_THROW(name + ": attribute constant must be positive.");
    converter->mConstant = constant;
    ConnectFromXml(*converter, element, name, shared);
    return converter.release();
}

bool DiscreteConstantConverter::ConnectOutputSlot(ui::Slots& target, const std::string& slot)
{
    const bool connected = DiscreteSignalConverter::ConnectOutputSlot(target, slot);
    EmitChildValue(mConstant);
    return connected;
}

void RegisterDiscreteConverterActions(ui::ActionFactory& factory)
{
    factory.RegisterShared("discrete_signal_converter", &DiscreteSignalConverter::Create);
    factory.RegisterShared("discrete_param_converter", &DiscreteParamConverter::Create);
    factory.RegisterShared("discrete_constant_converter", &DiscreteConstantConverter::Create);
}
} // namespace Quilvane::JuceQuilvaneLib
