#include "actions/Expression.h"

#include "NumberText.h"
#include "DeclarativeUI/ActionFactory.h"
#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "Utils/XMLUtilsSignals.h"

#include "ArithmeticExpression.h"
#include "CException.h"
#include "CLog.h"

#include <climits>
#include <cmath>
#include <memory>

namespace Quilvane::JuceQuilvaneLib
{
namespace ui = DeclarativeUI;

namespace
{
const char* const kMarkers[] = {"normVal(", "mappedVal(", "dataVal("};

/** The parameter name of a parameter variable's value, with its kind; false
    for any other value. */
bool FindParameterMarker(const std::string& value, bool stringType, std::string& parameter, Expression::ParamType& type)
{
    for (int kind = 0; kind < 3; ++kind)
    {
        if (kind == Expression::DataValue && !stringType)
            break;
        const std::size_t marker = value.find(kMarkers[kind]);
        const std::size_t close = value.find(')');
        if (marker == std::string::npos || close == std::string::npos)
            continue;
        const std::size_t begin = marker + std::string(kMarkers[kind]).size();
        parameter = close > begin ? value.substr(begin, close - begin) : std::string();
        type = static_cast<Expression::ParamType>(kind);
        return true;
    }
    return false;
}

double EvaluateNumber(const std::string& text, const std::unordered_map<std::string, double>& numbers)
{
    ArithmeticExpression::View view{text, 0};
    return ArithmeticExpression::Evaluate(view, numbers);
}

/** The value truncated toward zero, held to the int range. */
int TruncateToInt(double value)
{
    if (!(value == value))
        return 0;
    const double truncated = std::trunc(value);
    if (truncated >= 2147483647.0)
        return INT_MAX;
    if (truncated <= -2147483648.0)
        return INT_MIN;
    return static_cast<int>(truncated);
}

std::string DataText(const std::vector<std::uint8_t>& bytes)
{
    std::string text;
    for (const std::uint8_t byte : bytes)
    {
        if (byte == 0)
            break;
        text.push_back(static_cast<char>(byte));
    }
    return text;
}
} // namespace

Expression::ResultType Expression::ParseType(const std::string& text)
{
    if (text == "bool")
        return Bool;
    if (text == "int")
        return Int;
    if (text == "double")
        return Double;
    if (text == "string")
        return String;
    QUILVANE_THROW("[Expression] Invalid type " + text);
}

ui::ISmartComponentListener* Expression::Create(const Node* element, const std::string& name, ui::SShared& shared)
{
    const auto* formulaAttribute = element->first_attribute("evaluate");
    XMLUtils::RequireAttribute(formulaAttribute, __FILE__, __LINE__, "evaluate", name);
    const auto* typeAttribute = element->first_attribute("type");
    XMLUtils::RequireAttribute(typeAttribute, __FILE__, __LINE__, "type", name);
    const std::string formula = shared.Substitute(formulaAttribute->value());
    const ResultType type = ParseType(shared.Substitute(typeAttribute->value()));
    const bool stringType = type == String;

    ParamTable params;
    ValueTable values;
    Links links;
    for (const auto* attribute = element->first_attribute(); attribute != nullptr;
         attribute = attribute->next_attribute())
    {
        const std::string variable(attribute->name(), attribute->name_size());
        if (variable == "type" || variable == "evaluate-on-change" || variable == "evaluate" || variable == "title" ||
            variable == "dest" || variable == "slot")
            continue;
        const std::string value = shared.Substitute(attribute->value());
        std::string parameter;
        ParamType paramType = NormalizedValue;
        if (FindParameterMarker(value, stringType, parameter, paramType))
        {
            bool found = false;
            unsigned id = 0;
            if (shared.mParamIdResolver)
                id = shared.mParamIdResolver(name, parameter, found);
            if (!found)
                QUILVANE_THROW("[Expression] Unknown parameter in attribute" + value);
            params[variable] = {id, paramType};
            continue;
        }
        const std::size_t link = value.find("exprVal(");
        const std::size_t close = value.find(')');
        if (link != std::string::npos && close != std::string::npos && close > link + 8)
        {
            links.emplace_back(value.substr(link + 8, close - link - 8), variable);
            continue;
        }
        if (values.count(variable) != 0)
            QUILVANE_THROW("attribute " + variable + " is defined several times");
        ValueSignaled constant;
        if (stringType)
        {
            constant.mText = value;
            constant.mType = String;
        }
        else
            constant.mValue = EvaluateNumber(attribute->value(), shared.mNumericConstants);
        values[variable] = constant;
    }

    ui::UIBuilderUtils::ExpandArrayNodes(
        const_cast<Node*>(element), shared, "",
        [&](Node* child) {
            const std::string variable(child->name(), child->name_size());
            ValueSignaled signaled;
            const auto* childType = child->first_attribute("type");
            signaled.mType =
                childType != nullptr ? ParseType(shared.Substitute(childType->value())) : (stringType ? String : Int);
            if (const auto* defaultValue = child->first_attribute("default"))
            {
                if (signaled.mType == String)
                    signaled.mText = shared.Substitute(defaultValue->value());
                else
                    signaled.mValue = XMLUtils::GetDoubleConstant(defaultValue->value(), shared);
            }
            if (const auto* source = child->first_attribute("src"))
                signaled.mSrc = shared.Substitute(source->value());
            if (const auto* signal = child->first_attribute("signal"))
                signaled.mSignal = shared.Substitute(signal->value());
            if (values.count(variable) != 0)
                QUILVANE_THROW("Argument " + variable +
                               " is already defined. Remove it from the standard value attributes");
            values[variable] = signaled;
        },
        ui::UIBuilderUtils::kNumericLoopVariables);

    auto expression = std::make_unique<Expression>(name, shared.mParamGenerator, formula, type, std::move(params),
                                                   std::move(values), std::move(links), shared);
    expression->mEvaluateOnChange = XMLUtils::GetBoolAttribute("evaluate-on-change", element, nullptr, shared, true);

    std::string slot;
    std::string destination;
    if (ui::Slots* receiver = XMLUtils::GetSlotDestination(shared, element, slot, destination))
    {
        ui::SignalConnector connector(*expression, *receiver);
        if (!connector.Connect("Result", slot))
            QUILVANE_THROW("Cannot connect expression (" + name + ") to slot " + slot + " for component (" +
                           destination + ")");
    }
    return expression.release();
}

namespace
{
std::vector<unsigned> ParamIds(const Expression::ParamTable& params)
{
    std::vector<unsigned> ids;
    for (const auto& entry : params)
        ids.push_back(entry.second.first);
    return ids;
}
} // namespace

Expression::Expression(const std::string& name, ui::IParameterControllerGenerator* generator,
                       const std::string& formula, ResultType resultType, ParamTable params, ValueTable values,
                       Links links, ui::SShared& shared)
    : ISmartComponentListener(name), IViewControlled(generator, ParamIds(params), nullptr, 0), mFormula(formula),
      mResultType(resultType), mValuesSignaled(std::move(values)), mStringMode(resultType == String),
      mExpressionLinks(std::move(links)), mShared(shared), mAlive(std::make_shared<Expression*>(this))
{
    if (mResultType == String)
        RegisterSignal("Result", ui::e_void_string, &mResultString);
    else if (mResultType == Double)
        RegisterSignal("Result", ui::e_void_double, &mResultDouble);
    else
        RegisterSignal("Result", ui::e_void_int, &mResultInt);

    for (const auto& [variable, entry] : params)
    {
        ui::IParameterController* controller = GetParamControllerById(entry.first);
        if (controller != nullptr)
        {
            if (entry.second == DataValue && !controller->HoldsData())
                QUILVANE_THROW("[Expression] Parameter " + variable +
                               " has been defined as a data but is not actually a data.");
            if (entry.second != DataValue && controller->HoldsData())
                QUILVANE_THROW("[Expression] Parameter " + variable +
                               " has been not defined as a data but is actually a data.");
        }
        mParams[variable] = {GetParamIdxFromId(entry.first), entry.second};
    }

    if (mStringMode)
        mStrings = shared.mStringConstants;
    else
        mNumbers.insert(shared.mNumericConstants.begin(), shared.mNumericConstants.end());

    std::weak_ptr<Expression*> alive = mAlive;
    const auto guarded = [alive](auto function) {
        return [alive, function](auto value) {
            if (const auto self = alive.lock())
                function(**self, value);
        };
    };
    for (const auto& [variable, value] : mValuesSignaled)
    {
        if (value.mType == String)
            SetStringVariable(variable, value.mText);
        else
            SetNumberVariable(variable, value.mValue);
        const std::string key = variable;
        RegisterSlot("SetInt_" + key, ui::e_void_int,
                     ui::SlotFunction<void(int)>(guarded([key](Expression& self, int v) {
                         if (self.SetIntVariable(key, v) && self.mEvaluateOnChange)
                             self.Evaluate();
                     })));
        RegisterSlot("SetDouble_" + key, ui::e_void_double,
                     ui::SlotFunction<void(double)>(guarded([key](Expression& self, double v) {
                         if (self.SetNumberVariable(key, v) && self.mEvaluateOnChange)
                             self.Evaluate();
                     })));
        if (mStringMode)
            RegisterSlot(
                "SetString_" + key, ui::e_void_string,
                ui::SlotFunction<void(const std::string&)>(guarded([key](Expression& self, const std::string& v) {
                    if (self.SetStringVariable(key, v) && self.mEvaluateOnChange)
                        self.Evaluate();
                })));
    }
    RegisterSlot("Evaluate", ui::e_void_void, ui::SlotFunction<void()>([alive] {
                     if (const auto self = alive.lock())
                         (*self)->Evaluate();
                 }));

    // Parameter variables, and those read from other expressions, start from
    // zero until their source is read.
    for (const auto& entry : mParams)
        SetNumberVariable(entry.first, 0.0);
    for (const auto& link : mExpressionLinks)
        SetNumberVariable(link.second, 0.0);
    CreateSignalConnection(false);
}

Expression::~Expression() = default;

void Expression::CreateSignalConnection(bool retry)
{
    const ValueTable entries = retry ? mPendingConnections : mValuesSignaled;
    for (const auto& [variable, value] : entries)
    {
        if (value.mSrc.empty() || value.mSignal.empty())
            continue;
        ui::Signals* source = nullptr;
        if (const auto component = mShared.mComponents.find(value.mSrc); component != mShared.mComponents.end())
        {
            source = component->second;
            if (source == nullptr)
                QUILVANE_THROW("[Expression] Action  " + value.mSrc + " does not send signals");
        }
        else if (const auto action = mShared.mActions.find(value.mSrc); action != mShared.mActions.end())
        {
            source = dynamic_cast<ui::Signals*>(action->second);
            if (source == nullptr)
                QUILVANE_THROW("[Expression] Action  " + value.mSrc + " does not send signals");
        }
        else if (retry)
            QUILVANE_THROW("[Expression] no component nor action found under the name " + value.mSrc);
        else
        {
            mPendingConnections[variable] = value;
            continue;
        }
        std::string slot;
        if (value.mType == Int)
            slot = "SetInt_" + variable;
        else if (value.mType == Double)
            slot = "SetDouble_" + variable;
        else if (value.mType == String)
            slot = "SetString_" + variable;
        else
            continue;
        ui::SignalConnector connector(*source, *this);
        if (!connector.Connect(value.mSignal, slot))
            QUILVANE_THROW("[Expression] Cannot connect signal " + value.mSignal + " from source " + value.mSrc);
    }
    if (retry)
        mPendingConnections.clear();
}

void Expression::OnGUIBuilt()
{
    for (std::size_t index = 0; index < GetParamCount(); ++index)
        UpdateParamVariables(GetParamIdFromIdx(index));
    for (const auto& [source, variable] : mExpressionLinks)
    {
        const auto found = mShared.mActions.find(source);
        if (found == mShared.mActions.end())
            QUILVANE_THROW("[Expression] Expression " + source + " not found");
        auto* expression = dynamic_cast<Expression*>(found->second);
        if (expression == nullptr)
            QUILVANE_THROW("[Expression] ISmartComponentListener " + source + " is not an expression");
        expression->mDependents.emplace_back(this, variable);
        if (expression->mEvaluateOnChange)
            expression->Evaluate();
    }
    CreateSignalConnection(true);
    if (mEvaluateOnChange)
        Evaluate();
}

void Expression::UpdateViewFromModel(int index)
{
    UpdateParamVariables(GetParamIdFromIdx(static_cast<std::size_t>(index)));
    if (mEvaluateOnChange)
        Evaluate();
}

void Expression::UpdateParamVariables(unsigned paramId)
{
    for (const auto& [variable, entry] : mParams)
    {
        if (entry.first < 0 || GetParamIdFromIdx(static_cast<std::size_t>(entry.first)) != paramId)
            continue;
        ui::IParameterController* controller = GetParamController(static_cast<std::size_t>(entry.first));
        if (controller == nullptr)
            continue;
        switch (entry.second)
        {
        case NormalizedValue:
            SetNumberVariable(variable, controller->GetNormalizedValue());
            break;
        case DataValue:
            SetStringVariable(variable, DataText(controller->GetData()));
            break;
        case MappedValue:
            if (mStringMode)
                SetStringVariable(variable, controller->GetValueText());
            else if (controller->GetNbDiscreteValues() > 0)
                SetIntVariable(variable, controller->GetDiscreteIndex());
            else
                // The controllers hand out no value mapping: the normalised value stands for it.
                SetNumberVariable(variable, controller->GetNormalizedValue());
            break;
        }
    }
}

bool Expression::SetStringVariable(const std::string& name, const std::string& text)
{
    auto [entry, inserted] = mStrings.try_emplace(name, text);
    if (inserted)
        return true;
    if (entry->second == text)
        return false;
    entry->second = text;
    return true;
}

bool Expression::SetNumberVariable(const std::string& name, double value)
{
    if (mStringMode)
        return SetStringVariable(name, Quilvane::FormatFixed(value));
    double& entry = mNumbers[name];
    if (entry == value)
        return false;
    entry = value;
    return true;
}

bool Expression::SetIntVariable(const std::string& name, int value)
{
    if (mStringMode)
        return SetStringVariable(name, std::to_string(value));
    return SetNumberVariable(name, static_cast<double>(value));
}

void Expression::Evaluate()
{
    if (mDepth >= kMaxEvaluationDepth)
    {
        CLog::LogParts("gui", CLog::kError, "[Expression]", mName,
                       "Cyclic dependency between expressions does not settle; evaluation stopped at ", mFormula);
        return;
    }
    ++mDepth;
    try
    {
        if (mStringMode)
        {
            const std::string text = XMLUtils::ExpandMacros(mFormula, mStrings);
            mResultString(text);
            PushToDependents(text);
        }
        else
        {
            const double value = EvaluateNumber(mFormula, mNumbers);
            if (mResultType == Bool)
                mResultInt(value > 0.0 ? 1 : 0);
            else if (mResultType == Int)
                mResultInt(TruncateToInt(value));
            else
                mResultDouble(value);
            PushToDependents(value);
        }
    }
    catch (const CException& error)
    {
        CLog::LogParts("gui", CLog::kError, "[Expression]", mName, "Failed to evaluate expression ", mFormula,
                       ". Error returned: ", error.what());
    }
    --mDepth;
}

void Expression::PushToDependents(const std::string& text)
{
    for (const auto& [dependent, variable] : mDependents)
        if (dependent->SetStringVariable(variable, text) && dependent->mEvaluateOnChange)
            dependent->Evaluate();
}

void Expression::PushToDependents(double value)
{
    for (const auto& [dependent, variable] : mDependents)
    {
        bool changed = false;
        if (mResultType == Double)
            changed = dependent->SetNumberVariable(variable, value);
        else
            changed = dependent->SetIntVariable(variable, TruncateToInt(value));
        if (changed && dependent->mEvaluateOnChange)
            dependent->Evaluate();
    }
}

void RegisterExpressionActions(ui::ActionFactory& factory)
{
    factory.RegisterShared("expression", &Expression::Create);
}
} // namespace Quilvane::JuceQuilvaneLib
