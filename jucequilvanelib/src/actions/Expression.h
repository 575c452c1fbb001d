#pragma once
// The expression action: a formula over named variables whose value is sent
// on the signal "Result" (as a bool, an int, a double or a text). Variables
// are fed by parameters (normalised value, mapped value or data), by signals
// of other components or actions, by constants of the XML and by the results
// of other expressions. A text result is a template whose ${name} references
// are filled from the text variables.

#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/Signals.h"

#include <rapidxml/rapidxml.hpp>

#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class ActionFactory;
class SShared;
} // namespace DeclarativeUI

class Expression : public DeclarativeUI::Signals,
                   public DeclarativeUI::Slots,
                   public DeclarativeUI::ISmartComponentListener,
                   public DeclarativeUI::IViewControlled
{
public:
    using Node = rapidxml::xml_node<>;

    enum ResultType
    {
        Bool = 0,
        Int,
        Double,
        String
    };
    enum ParamType
    {
        NormalizedValue = 0,
        MappedValue,
        DataValue
    };
    /** A constant or a variable fed by a signal (source and signal empty for a constant). */
    struct ValueSignaled
    {
        double mValue = 0.0;
        std::string mText;
        std::string mSrc;
        std::string mSignal;
        ResultType mType = Int;
    };
    using ParamTable = std::unordered_map<std::string, std::pair<unsigned, ParamType>>;
    using ValueTable = std::unordered_map<std::string, ValueSignaled>;
    using Links = std::vector<std::pair<std::string, std::string>>;

    /** How deep results may propagate through linked expressions before a
        cycle that never settles is stopped. */
    static constexpr int kMaxEvaluationDepth = 64;

    Expression(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
               const std::string& formula, ResultType resultType, ParamTable params, ValueTable values, Links links,
               DeclarativeUI::SShared& shared);
    ~Expression() override;

    /** Creation function of "expression". */
    static DeclarativeUI::ISmartComponentListener* Create(const Node* element, const std::string& name,
                                                          DeclarativeUI::SShared& shared);
    /** "bool", "int", "double" or "string"; another text throws. */
    static ResultType ParseType(const std::string& text);

    void OnGUIBuilt() override;
    void UpdateViewFromModel(int index) override;

    /** Computes the formula and sends the result to "Result" and to the
        expressions that read it; a failure is logged and sends nothing. */
    void Evaluate();
    void CreateSignalConnection(bool retry);
    void UpdateParamVariables(unsigned paramId);
    bool SetStringVariable(const std::string& name, const std::string& text);
    bool SetNumberVariable(const std::string& name, double value);
    bool SetIntVariable(const std::string& name, int value);

    bool IsEvaluateOnChange() const { return mEvaluateOnChange; }
    void SetEvaluateOnChange(bool on) { mEvaluateOnChange = on; }
    ResultType GetResultType() const { return mResultType; }

private:
    void PushToDependents(double value);
    void PushToDependents(const std::string& text);

    std::string mFormula;
    ResultType mResultType;
    bool mEvaluateOnChange = true;
    /** Variable → (position in the parameter list, kind). */
    std::unordered_map<std::string, std::pair<int, ParamType>> mParams;
    ValueTable mValuesSignaled;
    ValueTable mPendingConnections;
    bool mStringMode;
    std::unordered_map<std::string, double> mNumbers;
    std::map<std::string, std::string> mStrings;
    DeclarativeUI::SignalOf<void(int)> mResultInt;
    DeclarativeUI::SignalOf<void(double)> mResultDouble;
    DeclarativeUI::SignalOf<void(const std::string&)> mResultString;
    Links mExpressionLinks;
    DeclarativeUI::SShared& mShared;
    std::vector<std::pair<Expression*, std::string>> mDependents;
    int mDepth = 0;
    std::shared_ptr<Expression*> mAlive;
};

/** Registers "expression". */
void RegisterExpressionActions(DeclarativeUI::ActionFactory& factory);
} // namespace Quilvane::JuceQuilvaneLib
