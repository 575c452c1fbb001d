#include "actions/SignalDispatcher.h"

#include "DeclarativeUI/ActionFactory.h"
#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "Utils/XMLUtilsSignals.h"

#include "ArithmeticExpression.h"
#include "CException.h"
#include "CLog.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <tuple>
#include <utility>

namespace Quilvane::JuceQuilvaneLib
{
namespace ui = DeclarativeUI;

namespace
{
/** The number of a signature among the connectable kinds. */
template <class Signature, std::size_t Kind = 0>
constexpr int SignatureKindOf()
{
    if constexpr (Kind >= std::tuple_size_v<ui::KindSignatures>)
        return -1;
    else if constexpr (std::is_same_v<typename std::tuple_element_t<Kind, ui::KindSignatures>::type, Signature>)
        return static_cast<int>(Kind);
    else
        return SignatureKindOf<Signature, Kind + 1>();
}

using VoidSig = void();
using IntSig = void(int);
using IntIntSig = void(int, int);
using StringSig = void(const std::string&);
using StringIntSig = void(const std::string&, int);
using DoubleSig = void(double);
using DoubleDoubleSig = void(double, double);
using DoubleIntSig = void(double, int);

enum Family
{
    kIndexAddressed,
    kIndexAdded,
    kFanOut,
    kLogic,
    kReindex,
    kDrop
};

struct KindEntry
{
    const char* mName;
    Family mFamily;
    int mVariant;
};

// The kinds in the order they are matched; the variant tells the signatures
// apart inside a family.
constexpr KindEntry kKinds[] = {
    {"TransfertVoidToChildren", kIndexAddressed, 0},
    {"TransfertIntToChildren", kIndexAddressed, 1},
    {"TransfertStringToChildren", kIndexAddressed, 2},
    {"Void_AddIdx", kIndexAdded, 0},
    {"String_AddIdx", kIndexAdded, 1},
    {"Double_AddIdx", kIndexAdded, 2},
    {"SignalAllVoid", kFanOut, 0},
    {"SignalAllInt", kFanOut, 1},
    {"SignalAllString", kFanOut, 2},
    {"SignalAllStringInt", kFanOut, 3},
    {"SignalAllDoubleDouble", kFanOut, 4},
    {"SignalAllDouble", kFanOut, 5},
    {"And", kLogic, 0},
    {"AndVoid", kLogic, 1},
    {"Or", kLogic, 2},
    {"OrVoid", kLogic, 3},
    {"ReindexVoid", kReindex, 0},
    {"ReindexInt1", kReindex, 1},
    {"ReindexInt2", kReindex, 2},
    {"ReindexString", kReindex, 3},
    {"DropInt", kDrop, 0},
    {"DropIntInt", kDrop, 1},
    {"DropString", kDrop, 2},
    {"DropStringInt", kDrop, 3},
};

bool IsReindexArgument(const std::string& argument)
{
    if (argument == "_")
        return true;
    if (argument.empty())
        return false;
    for (const char c : argument)
        if (c < '0' || c > '9')
            return false;
    return true;
}

const std::string kArgumentsWord = "\"arguments\"";
} // namespace

SignalDispatcher::SignalDispatcher(const std::string& name, const std::string& slotKind, std::uint32_t generatedSlots,
                                   std::vector<std::string> arguments)
    : ISmartComponentListener(name), mSlotKind(slotKind), mGeneratedSlots(generatedSlots),
      mArguments(std::move(arguments)), mAlive(std::make_shared<SignalDispatcher*>(this))
{
    AddSlot<IntSig>("Enable", [this](int on) { mEnabled = on > 0; });
}

SignalDispatcher::~SignalDispatcher() = default;

std::vector<std::string> SignalDispatcher::SplitArguments(const std::string& text)
{
    std::vector<std::string> arguments;
    std::size_t begin = (!text.empty() && text.front() == ',') ? 1 : 0;
    for (;;)
    {
        const std::size_t comma = text.find(',', begin);
        arguments.push_back(text.substr(begin, comma == std::string::npos ? std::string::npos : comma - begin));
        if (comma == std::string::npos)
            break;
        begin = comma + 1;
    }
    return arguments;
}

ui::ISmartComponentListener* SignalDispatcher::Create(const Node* element, const std::string& name, ui::SShared& shared)
{
    const auto* kindAttribute = element->first_attribute("slot_transfered");
    XMLUtils::RequireAttribute(kindAttribute, __FILE__, __LINE__, "slot_transfered", name);
    const std::string slotText = shared.Substitute(kindAttribute->value());
    std::string kind = slotText;
    if (!slotText.empty() && slotText.back() == ')')
        kind = slotText.substr(0, slotText.find('('));

    std::uint32_t generated = 0;
    if (const auto* count = element->first_attribute("nb-generated-slots"))
    {
        // A negative count registers nothing.
        const double value = std::trunc(XMLUtils::GetDoubleConstant(count->value(), shared));
        generated = value > 0.0 ? static_cast<std::uint32_t>(std::min(value, 4294967295.0)) : 0u;
    }
    std::vector<std::string> arguments;
    if (const auto* list = element->first_attribute("arguments"))
        arguments = SplitArguments(list->value());

    auto dispatcher =
        std::make_unique<SignalDispatcher>(shared.Substitute(name), kind, generated, std::move(arguments));
    dispatcher->mAlwaysEvaluate =
        XMLUtils::GetBoolAttribute("always-evaluate-and-signal", element, nullptr, shared, false);

    ui::UIBuilderUtils::ExpandArrayNodes(
        const_cast<Node*>(element), shared, "",
        [&](Node* child) {
            const std::string tag(child->name(), child->name_size());
            if (tag != "target")
                QUILVANE_THROW("[SIGNAL DISPATCHER] Unknown node " + tag);
            if (child->first_attribute() == nullptr)
            {
                dispatcher->AddTarget(nullptr, {}, {});
                return;
            }
            const auto* titleAttribute = child->first_attribute("title");
            if (titleAttribute == nullptr)
                QUILVANE_THROW("SignalDispatcher : a child with no title can't have any attributes");
            const std::string title = shared.Substitute(titleAttribute->value());
            ui::Slots* target = nullptr;
            if (const auto component = shared.mComponents.find(title); component != shared.mComponents.end())
                target = component->second;
            else if (const auto action = shared.mActions.find(title); action != shared.mActions.end())
            {
                target = dynamic_cast<ui::Slots*>(action->second);
                if (target == nullptr)
                    QUILVANE_THROW("The SignalDispatcher target component \"" + title + "\" has no slots.");
            }
            else
                QUILVANE_THROW("The SignalDispatcher target component \"" + title + "\" has not been found.");
            const auto* slotAttribute = child->first_attribute("slot");
            XMLUtils::RequireAttribute(slotAttribute, __FILE__, __LINE__, "slot", name);
            dispatcher->AddTarget(target, title, shared.Substitute(slotAttribute->value()));
        },
        ui::UIBuilderUtils::kNumericLoopVariables);

    dispatcher->CheckAndRecordSlots();

    std::string signal;
    std::string source;
    if (ui::Signals* sender = XMLUtils::GetSignalSource(shared, element, signal, source))
    {
        ui::SignalConnector connector(*sender, *dispatcher);
        connector.Connect(signal, slotText);
    }
    return dispatcher.release();
}

void SignalDispatcher::AddTarget(ui::Slots* target, const std::string& componentName, const std::string& slotText)
{
    mChildren.push_back(Child{target, componentName, slotText, nullptr});
}

void SignalDispatcher::ThrowText(const std::string& text) const
{
    QUILVANE_THROW(text);
}

void SignalDispatcher::CheckNoArguments() const
{
    if (!mArguments.empty())
        ThrowText("SignalDispatcher " + mName + ": " + kArgumentsWord + " are useless for slot " + mSlotKind);
}

void SignalDispatcher::CheckAtMostOneChild() const
{
    if (mChildren.size() > 1)
        ThrowText("The SignalDispatcher " + mName + " cannot have more than one child for slot " + mSlotKind);
}

void SignalDispatcher::CheckReindexArguments() const
{
    if (mArguments.empty())
        ThrowText("SignalDispatcher " + mName + ": must have an " + kArgumentsWord + " attribute for slot " +
                  mSlotKind);
    for (const std::string& argument : mArguments)
        if (!IsReindexArgument(argument))
            ThrowText("SignalDispatcher " + mName + ": bad argument \"" + argument + "\"  for " + mSlotKind +
                      ". Expected integer or \"_\".");
}

template <class Signature>
void SignalDispatcher::ConnectChildren()
{
    mChildKind = SignatureKindOf<Signature>();
    int number = 1;
    bool failed = false;
    for (Child& child : mChildren)
    {
        if (child.mTarget == nullptr)
            continue;
        auto signal = std::make_shared<ui::SignalOf<Signature>>();
        child.mSignal = signal;
        const std::string signalName = "__" + std::to_string(number);
        RegisterSignal(signalName, SignatureKindOf<Signature>(), signal.get());
        ui::SignalConnector connector(*this, *child.mTarget);
        if (!connector.Connect(signalName, child.mSlotText))
        {
            // The registry keeps the name; the signal lives on in it unused.
            mRetiredSignals.push_back(std::move(child.mSignal));
            CLog::LogParts("gui", CLog::kError, "SignalDispatcher ", mName, ": Can't connect ", mSlotKind, " to slot ",
                           child.mSlotText, " of component ", child.mComponentName);
            failed = true;
        }
        ++number;
    }
    if (failed)
        ThrowText("SignalDispatcher " + mName + ": failed to connect to children slots.");
}

template <class Signature, class... Args>
void SignalDispatcher::EmitOn(std::size_t index, Args&&... args)
{
    if (!mEnabled || index >= mChildren.size() || mChildren[index].mSignal == nullptr ||
        mChildKind != SignatureKindOf<Signature>())
        return;
    (*static_cast<ui::SignalOf<Signature>*>(mChildren[index].mSignal.get()))(std::forward<Args>(args)...);
}

template <class Signature, class... Args>
void SignalDispatcher::EmitOnAll(Args&&... args)
{
    for (std::size_t index = 0; index < mChildren.size(); ++index)
        EmitOn<Signature>(index, args...);
}

template <class Signature, class Function>
void SignalDispatcher::AddSlot(const std::string& name, Function function)
{
    std::weak_ptr<SignalDispatcher*> alive = mAlive;
    RegisterSlot(name, SignatureKindOf<Signature>(), ui::SlotFunction<Signature>([alive, function](auto... args) {
                     if (const auto dispatcher = alive.lock())
                         function(args...);
                 }));
}

void SignalDispatcher::CheckAndRecordSlots()
{
    for (const KindEntry& entry : kKinds)
    {
        if (mSlotKind != entry.mName)
            continue;
        switch (entry.mFamily)
        {
        case kIndexAddressed:
            CheckNoArguments();
            RegisterIndexAddressed(entry.mVariant);
            return;
        case kIndexAdded:
            CheckNoArguments();
            CheckAtMostOneChild();
            RegisterIndexAdded(entry.mVariant);
            return;
        case kFanOut:
            CheckNoArguments();
            RegisterFanOut(entry.mVariant);
            return;
        case kLogic:
            CheckNoArguments();
            RegisterLogic(entry.mVariant < 2, entry.mVariant % 2 == 1);
            return;
        case kReindex:
            CheckAtMostOneChild();
            CheckReindexArguments();
            RegisterReindex(entry.mVariant);
            return;
        case kDrop:
            CheckNoArguments();
            if (mChildren.size() != 1)
                ThrowText("The SignalDispatcher " + mName + " must have exactly one child for slot " + mSlotKind);
            RegisterDrop(entry.mVariant);
            return;
        }
    }
    ThrowText("The SignalDispatcher " + mName + " cannot handle slot " + mSlotKind);
}

void SignalDispatcher::RegisterIndexAddressed(int variant)
{
    const auto inRange = [this](int index) {
        if (index >= 0 && index < static_cast<int>(mChildren.size()))
            return true;
        CLog::LogParts("gui", CLog::kError, "The SignalDispatcher ", mName, " doesnt have children index ", index);
        return false;
    };
    if (variant == 0)
    {
        ConnectChildren<VoidSig>();
        AddSlot<IntSig>(mSlotKind, [this, inRange](int index) {
            if (inRange(index))
                EmitOn<VoidSig>(static_cast<std::size_t>(index));
        });
    }
    else if (variant == 1)
    {
        ConnectChildren<IntSig>();
        AddSlot<IntIntSig>(mSlotKind, [this, inRange](int value, int index) {
            if (inRange(index))
                EmitOn<IntSig>(static_cast<std::size_t>(index), value);
        });
    }
    else
    {
        ConnectChildren<StringSig>();
        AddSlot<StringIntSig>(mSlotKind, [this, inRange](const std::string& value, int index) {
            if (inRange(index))
                EmitOn<StringSig>(static_cast<std::size_t>(index), value);
        });
    }
}

void SignalDispatcher::RegisterIndexAdded(int variant)
{
    if (variant == 0)
        ConnectChildren<IntSig>();
    else if (variant == 1)
        ConnectChildren<StringIntSig>();
    else
        ConnectChildren<DoubleIntSig>();
    for (std::uint32_t i = 0; i < mGeneratedSlots; ++i)
    {
        const int index = static_cast<int>(i);
        const std::string name = mSlotKind + "_" + std::to_string(i);
        if (variant == 0)
            AddSlot<VoidSig>(name, [this, index]() { EmitOn<IntSig>(0, index); });
        else if (variant == 1)
            AddSlot<StringSig>(name, [this, index](const std::string& text) { EmitOn<StringIntSig>(0, text, index); });
        else
            AddSlot<DoubleSig>(name, [this, index](double value) { EmitOn<DoubleIntSig>(0, value, index); });
    }
}

void SignalDispatcher::SendToAllChildren(const std::string& text)
{
    if (mChildKind != SignatureKindOf<StringSig>())
        CLog::LogParts("gui", CLog::kError, "SignalDispatcher ", mName, ": slot ", mSlotKind,
                       " does not send a text to its children");
    EmitOnAll<StringSig>(text);
}

void SignalDispatcher::SendToAllChildren(const std::string& text, int value)
{
    if (mChildKind != SignatureKindOf<StringIntSig>())
        CLog::LogParts("gui", CLog::kError, "SignalDispatcher ", mName, ": slot ", mSlotKind,
                       " does not send a text and a number to its children");
    EmitOnAll<StringIntSig>(text, value);
}

void SignalDispatcher::Reemit()
{
    if (!mHasValue)
        return;
    switch (mFanOutFamily)
    {
    case 1:
        EmitOnAll<IntSig>(mLastInt);
        break;
    case 2:
        SendToAllChildren(mLastString);
        break;
    case 3:
        SendToAllChildren(mLastPairString, mLastPairInt);
        break;
    case 4:
        EmitOnAll<DoubleDoubleSig>(mLastDoubleA, mLastDoubleB);
        break;
    case 5:
        EmitOnAll<DoubleSig>(mLastDouble);
        break;
    default:
        break;
    }
}

void SignalDispatcher::RegisterFanOut(int variant)
{
    mFanOutFamily = variant;
    switch (variant)
    {
    case 0:
        ConnectChildren<VoidSig>();
        AddSlot<VoidSig>(mSlotKind, [this]() { EmitOnAll<VoidSig>(); });
        return;
    case 1:
        ConnectChildren<IntSig>();
        AddSlot<IntSig>(mSlotKind, [this](int value) {
            mLastInt = value;
            mHasValue = true;
            EmitOnAll<IntSig>(value);
        });
        break;
    case 2:
        ConnectChildren<StringSig>();
        AddSlot<StringSig>(mSlotKind, [this](const std::string& text) {
            mLastString = text;
            mHasValue = true;
            SendToAllChildren(text);
        });
        break;
    case 3:
        ConnectChildren<StringIntSig>();
        AddSlot<StringIntSig>(mSlotKind, [this](const std::string& text, int value) {
            mLastPairString = text;
            mLastPairInt = value;
            mHasValue = true;
            SendToAllChildren(text, value);
        });
        break;
    case 4:
        ConnectChildren<DoubleDoubleSig>();
        AddSlot<DoubleDoubleSig>(mSlotKind, [this](double a, double b) {
            mLastDoubleA = a;
            mLastDoubleB = b;
            mHasValue = true;
            EmitOnAll<DoubleDoubleSig>(a, b);
        });
        break;
    default:
        ConnectChildren<DoubleSig>();
        AddSlot<DoubleSig>(mSlotKind, [this](double value) {
            mLastDouble = value;
            mHasValue = true;
            EmitOnAll<DoubleSig>(value);
        });
        break;
    }
    AddSlot<VoidSig>("Reemit", [this]() { Reemit(); });
}

void SignalDispatcher::RegisterLogic(bool isAnd, bool isVoid)
{
    if (isVoid)
        ConnectChildren<VoidSig>();
    else
        ConnectChildren<IntSig>();
    if (mGeneratedSlots == 0)
        ThrowText("SignalDispatcher " + mName + ": slot " + mSlotKind + " requires a 'nb-generated-slots' attribute");
    if (mChildren.empty())
        ThrowText("The SignalDispatcher " + mName + " must have at least one child for slot " + mSlotKind);
    mLogicInputs.assign(mGeneratedSlots, 0);
    mLogicInputs.push_back(kNoResult);
    const std::string base = isAnd ? "And" : "Or";
    for (std::uint32_t i = 0; i < mGeneratedSlots; ++i)
    {
        const std::size_t input = i;
        AddSlot<IntSig>(base + "_" + std::to_string(i),
                        [this, input, isAnd, isVoid](int value) { SetLogicInput(input, value, isAnd, isVoid); });
        AddSlot<IntSig>(base + "Not_" + std::to_string(i), [this, input, isAnd, isVoid](int value) {
            SetLogicInput(input, value == 0 ? 1 : 0, isAnd, isVoid);
        });
    }
}

void SignalDispatcher::SetLogicInput(std::size_t input, int value, bool isAnd, bool isVoid)
{
    const std::size_t resultCell = mLogicInputs.size() - 1;
    mLogicInputs[input] = value;
    bool result = isAnd;
    for (std::size_t i = 0; i < resultCell; ++i)
    {
        const bool on = mLogicInputs[i] > 0;
        if (isAnd && !on)
            result = false;
        if (!isAnd && on)
            result = true;
    }
    const int cell = result ? 1 : 0;
    if (!mAlwaysEvaluate && mLogicInputs[resultCell] == cell)
        return;
    mLogicInputs[resultCell] = cell;
    if (!isVoid)
        EmitOnAll<IntSig>(cell);
    else if (result)
        EmitOnAll<VoidSig>();
}

bool SignalDispatcher::MapIndex(int index, const char* mode, int& mapped) const
{
    const auto logOutOfRange = [&] {
        CLog::LogParts("gui", CLog::kError, "Index ", index, " out of range for SignalDispatcher ", mName, " in ", mode,
                       " mode.");
    };
    if (index < 0 || index >= static_cast<int>(mArguments.size()))
    {
        logOutOfRange();
        return false;
    }
    const std::string& argument = mArguments[static_cast<std::size_t>(index)];
    if (argument == "_")
        return false;
    if (mChildren.empty())
    {
        logOutOfRange();
        return false;
    }
    // Digits only (checked at creation); a value past the int range saturates.
    const long long value = std::strtoll(argument.c_str(), nullptr, 10);
    mapped = value > INT_MAX ? INT_MAX : static_cast<int>(value);
    return true;
}

void SignalDispatcher::RegisterReindex(int variant)
{
    switch (variant)
    {
    case 0:
        ConnectChildren<IntSig>();
        AddSlot<IntSig>(mSlotKind, [this](int index) {
            if (int mapped = 0; MapIndex(index, "Reindex", mapped))
                EmitOn<IntSig>(0, mapped);
        });
        break;
    case 1:
        ConnectChildren<IntIntSig>();
        AddSlot<IntIntSig>(mSlotKind, [this](int index, int value) {
            if (int mapped = 0; MapIndex(index, "Reindex_IdxFirst", mapped))
                EmitOn<IntIntSig>(0, mapped, value);
        });
        break;
    case 2:
        ConnectChildren<IntIntSig>();
        AddSlot<IntIntSig>(mSlotKind, [this](int value, int index) {
            if (int mapped = 0; MapIndex(index, "Reindex", mapped))
                EmitOn<IntIntSig>(0, value, mapped);
        });
        break;
    default:
        ConnectChildren<StringIntSig>();
        AddSlot<StringIntSig>(mSlotKind, [this](const std::string& text, int index) {
            if (int mapped = 0; MapIndex(index, "Reindex", mapped))
                EmitOn<StringIntSig>(0, text, mapped);
        });
        break;
    }
}

void SignalDispatcher::RegisterDrop(int variant)
{
    ConnectChildren<VoidSig>();
    if (mGeneratedSlots != 0)
        ThrowText("SignalDispatcher " + mName + ": slot " + mSlotKind + " doesn't use 'nb-generated-slots' attribute.");
    const auto drop = [this](auto&&...) { EmitOn<VoidSig>(0); };
    if (variant == 0)
        AddSlot<IntSig>(mSlotKind, drop);
    else if (variant == 1)
        AddSlot<IntIntSig>(mSlotKind, drop);
    else if (variant == 2)
        AddSlot<StringSig>(mSlotKind, drop);
    else
        AddSlot<StringIntSig>(mSlotKind, drop);
}

void RegisterSignalDispatcherActions(ui::ActionFactory& factory)
{
    factory.RegisterShared("signal_dispatcher", &SignalDispatcher::Create);
}
} // namespace Quilvane::JuceQuilvaneLib
