#pragma once
// The signal dispatcher: an action that receives one signal (or a numbered
// family of signals) and forwards it to the slots of an ordered list of
// target components or actions, its children. Each child is fed by a private
// signal of the dispatcher ("__1", "__2", ...), connected through the signal
// connector, so a child's slot text may carry an adapter argument list. The
// slot kind decides which child receives what: a child picked by index, the
// single child with an index added, every child, a logical AND/OR of several
// inputs, the single child with a remapped index, or the single child with
// the arguments dropped.

#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/Signals.h"

#include <rapidxml/rapidxml.hpp>

#include <climits>
#include <cstdint>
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

class SignalDispatcher : public DeclarativeUI::ISmartComponentListener,
                         public DeclarativeUI::Slots,
                         public DeclarativeUI::Signals
{
public:
    using Node = rapidxml::xml_node<>;

    /** One child: its slot table (null for a placeholder), the name it was
        declared with, its slot text and the private signal that feeds it
        (a `SignalOf<Signature>` of the kind's child signature; null until
        connected, for placeholders and after a failed connection). */
    struct Child
    {
        DeclarativeUI::Slots* mTarget = nullptr;
        std::string mComponentName;
        std::string mSlotText;
        std::shared_ptr<void> mSignal;
    };

    /** The value of the logic result cell before the first evaluation. */
    static constexpr int kNoResult = INT_MIN;

    SignalDispatcher(const std::string& name, const std::string& slotKind, std::uint32_t generatedSlots,
                     std::vector<std::string> arguments);
    ~SignalDispatcher() override;

    /** Creation function of "signal_dispatcher". */
    static DeclarativeUI::ISmartComponentListener* Create(const Node* element, const std::string& name,
                                                          DeclarativeUI::SShared& shared);

    /** Appends a child (a placeholder when the target is null). */
    void AddTarget(DeclarativeUI::Slots* target, const std::string& componentName, const std::string& slotText);
    /** Checks the configuration for the slot kind, connects the children and
        registers the dispatcher's slots; called once, after the last target.
        Throws CException for a bad configuration. */
    void CheckAndRecordSlots();
    /** Sends the text (and the value) to every child that has a signal, in
        order, when enabled; a dispatcher whose children take something else
        logs the misuse and sends nothing. */
    void SendToAllChildren(const std::string& text);
    void SendToAllChildren(const std::string& text, int value);

    void SetAlwaysEvaluate(bool always) { mAlwaysEvaluate = always; }
    bool IsEnabled() const { return mEnabled; }
    const std::string& GetSlotKind() const { return mSlotKind; }
    const std::vector<Child>& GetChildren() const { return mChildren; }
    const std::vector<std::string>& GetArguments() const { return mArguments; }
    /** The logic inputs, then the result cell. */
    const std::vector<int>& GetLogicInputs() const { return mLogicInputs; }

    /** Splits a raw "arguments" text at every comma, untrimmed; a comma at the
        very start is skipped and an empty text gives one empty argument. */
    static std::vector<std::string> SplitArguments(const std::string& text);

private:
    template <class Signature>
    void ConnectChildren();
    template <class Signature, class... Args>
    void EmitOn(std::size_t index, Args&&... args);
    template <class Signature, class... Args>
    void EmitOnAll(Args&&... args);
    template <class Signature, class Function>
    void AddSlot(const std::string& name, Function function);

    void CheckNoArguments() const;
    void CheckAtMostOneChild() const;
    void CheckReindexArguments() const;
    void RegisterIndexAddressed(int family);
    void RegisterIndexAdded(int family);
    void RegisterFanOut(int family);
    void RegisterLogic(bool isAnd, bool isVoid);
    void RegisterReindex(int family);
    void RegisterDrop(int family);
    /** Stores a logic input and signals the result when it is new (or always). */
    void SetLogicInput(std::size_t input, int value, bool isAnd, bool isVoid);
    /** The mapped index of a reindex call; false (after a log line when due)
        when nothing is to be sent. */
    bool MapIndex(int index, const char* mode, int& mapped) const;
    void Reemit();
    void ThrowText(const std::string& text) const;

    std::string mSlotKind;
    std::uint32_t mGeneratedSlots;
    std::vector<std::string> mArguments;
    bool mEnabled = true;
    std::vector<Child> mChildren;
    std::vector<int> mLogicInputs;
    bool mAlwaysEvaluate = false;
    int mLastInt = 0;
    std::string mLastString;
    std::string mLastPairString;
    int mLastPairInt = 0;
    double mLastDoubleA = 0.0;
    double mLastDoubleB = 0.0;
    double mLastDouble = 0.0;
    bool mHasValue = false;
    /** The signature kind of the children's signals (-1 before connecting). */
    int mChildKind = -1;
    /** Which value-keeping slot "Reemit" repeats. */
    int mFanOutFamily = -1;
    /** Signals of children whose connection failed (their names stay registered). */
    std::vector<std::shared_ptr<void>> mRetiredSignals;
    /** Expires with the dispatcher, so that a slot called later does nothing. */
    std::shared_ptr<SignalDispatcher*> mAlive;
};

/** Registers "signal_dispatcher". */
void RegisterSignalDispatcherActions(DeclarativeUI::ActionFactory& factory);
} // namespace Quilvane::JuceQuilvaneLib
