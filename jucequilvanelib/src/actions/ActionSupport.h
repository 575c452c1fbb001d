#pragma once
// What the smaller actions share: reading the components and parameters an
// action element lists, numbers of its attributes, a parameter block bound
// through controllers, and slots that do nothing once their action is gone.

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
class SShared;
class SmartComponent;
} // namespace DeclarativeUI
class IUndoSystem;

namespace ActionSupport
{
using Node = rapidxml::xml_node<>;

/** The components named by the "name" of every child element of that tag,
    in document order. An unknown or missing name throws CException
    "<tag> <action>: component <name> not found". */
std::vector<DeclarativeUI::SmartComponent*> ListedComponents(const Node* element, const char* childTag,
                                                             const std::string& action, DeclarativeUI::SShared& shared);
/** The named component or, with an absent attribute, null; an unknown name
    throws like ListedComponents. */
DeclarativeUI::SmartComponent* OptionalComponent(const Node* element, const char* attribute, const std::string& action,
                                                 DeclarativeUI::SShared& shared);
/** The attribute evaluated over the numeric constants; the default when absent. */
int Int(const Node* element, const char* attribute, DeclarativeUI::SShared& shared, int defaultValue);
double Double(const Node* element, const char* attribute, DeclarativeUI::SShared& shared, double defaultValue);
bool Bool(const Node* element, const char* attribute, DeclarativeUI::SShared& shared, bool defaultValue);
/** The parameter ids the element declares: "param" first, then every
    "multiple_params" child; none throws CException "<tag> <action>: no parameter". */
std::vector<unsigned> RequiredParams(const Node* element, const std::string& action, DeclarativeUI::SShared& shared);
/** The id of the one parameter an attribute names; a missing attribute or
    an unknown name throws CException "<tag> <action>: parameter <attribute> not found". */
unsigned NamedParam(const Node* element, const char* attribute, const std::string& action,
                    DeclarativeUI::SShared& shared);
/** The undo system of the builder's preset manager, or null. */
IUndoSystem* UndoSystemOf(DeclarativeUI::SShared& shared);
/** The element's tag. */
std::string TagOf(const Node* element);

/** A token that slot functions hold weakly: once the owner is deleted,
    calls through connections made earlier do nothing. */
template <class Owner>
class AliveToken
{
public:
    explicit AliveToken(Owner* owner) : mAlive(std::make_shared<Owner*>(owner)) {}
    /** A callable that runs f(owner, args...) while the owner lives. */
    template <class F>
    auto Guard(F f) const
    {
        std::weak_ptr<Owner*> alive = mAlive;
        return [alive, f](auto... args) {
            if (const auto self = alive.lock())
                f(**self, args...);
        };
    }

private:
    std::shared_ptr<Owner*> mAlive;
};

/** Writes a set of parameter values as one undoable step: opens a
    transaction of that name when there is an undo system, closes it on
    destruction. */
class ScopedTransaction
{
public:
    ScopedTransaction(IUndoSystem* undo, const std::string& name);
    ~ScopedTransaction();
    ScopedTransaction(const ScopedTransaction&) = delete;
    ScopedTransaction& operator=(const ScopedTransaction&) = delete;

private:
    IUndoSystem* mUndo;
};
} // namespace ActionSupport

/** An action over a block of parameters (values, not data): it reads and
    writes them through its controllers, each write a user edit, a whole
    block as one undo step. */
class ParamBlockAction : public DeclarativeUI::IViewControlled,
                         public DeclarativeUI::ISmartComponentListener,
                         public DeclarativeUI::Signals,
                         public DeclarativeUI::Slots
{
public:
    using Node = rapidxml::xml_node<>;
    /** The first `blockSize` ids are the block (all of them when 0); later
        ids are the action's own parameters. */
    ParamBlockAction(const std::string& name, DeclarativeUI::SShared& shared, const std::vector<unsigned>& ids,
                     std::size_t blockSize = 0);
    std::size_t GetBlockSize() const { return mBlockSize; }

    void UpdateViewFromModel(int /*index*/) override {}
    /** The normalised values of the block (0 for entries without a controller). */
    std::vector<float> ReadBlock() const;
    /** Writes the values (as many as both sizes allow) as one undo step. */
    void WriteBlock(const std::vector<float>& values, const std::string& transaction);
    void SetUndoSystem(IUndoSystem* undo) { mUndo = undo; }

protected:
    IUndoSystem* mUndo = nullptr;
    std::size_t mBlockSize;
};
} // namespace Quilvane::JuceQuilvaneLib
