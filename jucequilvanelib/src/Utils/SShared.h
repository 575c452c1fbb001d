#pragma once
// The shared object of one GUI build: the constants, skins, resolutions and
// the tables of named components and actions that the UI builder owns and
// hands to every reader and widget creator.

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
struct AccessibilityLayerList;
}

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
class SmartComponent;
class ISmartComponentListener;
class IParameterControllerGenerator;
class ComponentTemplate;
class Signals;
class Slots;

/** One skin: its name (the skin file's stem), the name its menu entry shows
    and the file of its last "subskin" (empty when none). */
struct SkinRecord
{
    std::string mName;
    std::string mDisplayName;
    std::string mSubSkinFile;
};

/** A sample memory that widgets bind by its index. */
class ISampleMemory
{
public:
    virtual ~ISampleMemory() = default;
    virtual int GetMemoryIndex() const = 0;
    /** The memory's name, by which connections find it as a sender (when it
        also derives from Signals). */
    virtual const std::string& GetName() const
    {
        static const std::string kNoName;
        return kNoName;
    }
};

/** A table of named objects whose look-ups can make a missing name: a name
    that belongs to a part of the GUI not built yet (a page built when first
    shown) is built by the table's maker (the builder) on its first look-up
    through find, count or at. Iteration sees only what is built. */
template <typename Value>
class NamedTable : public std::unordered_map<std::string, Value>
{
public:
    using Base = std::unordered_map<std::string, Value>;
    /** Makes the named object when it can; true when it may now be in the table. */
    using Maker = std::function<bool(const std::string&)>;

    typename Base::iterator find(const std::string& name)
    {
        auto found = Base::find(name);
        if (found == Base::end() && mMaker && mMaker(name))
            found = Base::find(name);
        return found;
    }
    typename Base::const_iterator find(const std::string& name) const
    {
        auto found = Base::find(name);
        if (found == Base::end() && mMaker && mMaker(name))
            found = Base::find(name);
        return found;
    }
    typename Base::size_type count(const std::string& name) const { return find(name) != Base::end() ? 1 : 0; }
    Value& at(const std::string& name)
    {
        const auto found = find(name);
        return found != Base::end() ? found->second : Base::at(name);
    }
    const Value& at(const std::string& name) const
    {
        const auto found = find(name);
        return found != Base::end() ? found->second : Base::at(name);
    }
    /** Whether the name is in the table, without making anything. */
    bool HasBuilt(const std::string& name) const { return Base::find(name) != Base::end(); }
    void SetMaker(Maker maker) { mMaker = std::move(maker); }

private:
    Maker mMaker;
};

class BasicShared
{
public:
    virtual ~BasicShared() = default;
};

class SShared : public BasicShared
{
public:
    SShared();
    ~SShared() override;
    SShared(const SShared&) = delete;
    SShared& operator=(const SShared&) = delete;

    // ---------------------------------------------------------------- constants
    std::map<std::string, std::string> mStringConstants;
    std::map<std::string, std::uint32_t> mColourConstants;
    std::unordered_map<std::string, double> mNumericConstants;
    int mSyntaxVersion = 1;
    bool mMacroSyntax = false;

    // ---------------------------------------------------------------- skins (the builder keeps the resolutions)
    std::vector<SkinRecord> mSkins;
    std::string mCurrentSkin;

    int mSlotIndex = 0;
    std::string mResourcesFolder;
    std::string mSizeParamText;
    int mSizeParamId = -1;

    // ---------------------------------------------------------------- not owned
    SmartComponent* mRootComponent = nullptr;
    SmartComponent* mMessageManager = nullptr;
    ISmartComponentListener* mParamTooltipManager = nullptr;
    ISmartComponentListener* mTextTooltipManager = nullptr;
    void* mSamplesManager = nullptr;
    /** The file the editor reads for a sample path: a relative path is the
        samples manager's to resolve, against its samples folder. Unset, a
        path is read as it stands. */
    std::function<std::string(const std::string&)> mSampleFileToRead;

    // ---------------------------------------------------------------- tables
    /** Name → component (the component tree owns them). */
    NamedTable<SmartComponent*> mComponents;
    /** Name → action (owned: deleted with the shared object). */
    NamedTable<ISmartComponentListener*> mActions;
    /** Sample memories (not owned), looked up by their index. */
    std::vector<ISampleMemory*> mSampleMemories;
    /** Predefined styles: name → style element (the declaring element, or
        the merged copy of an inherited style). */
    std::map<std::string, rapidxml::xml_node<>*> mPredefinedStyles;
    /** Id → template; emptied at the end of every build from XML. */
    std::unordered_map<std::string, std::unique_ptr<ComponentTemplate>> mComponentTemplates;
    bool mInsideTemplate = false;

    IParameterControllerGenerator* mParamGenerator = nullptr;

    bool mRecordUsedTags = false;
    std::set<std::string> mUsedTags;

    /** What waits for a page built when first shown (set by the builder):
        with no function, whether the name is declared by a page that waits;
        with one, keeps it to be called with the component once that page is
        built (true) or answers false when the name waits for nothing. */
    std::function<bool(const std::string&, std::function<void(SmartComponent*)>*)> mWaitingNames;
    /** Whether a page that waits for its first showing declares the name. */
    bool IsWaiting(const std::string& name) const { return mWaitingNames && mWaitingNames(name, nullptr); }
    /** Calls `built` with the named component once its waiting page is built;
        false (and no call) when the name waits for no page. */
    bool WhenBuilt(const std::string& name, std::function<void(SmartComponent*)> built) const
    {
        return mWaitingNames && mWaitingNames(name, &built);
    }

    /** Alive as long as this table: what outlives the table (a component of the tree, a
        function handed to a controller) keeps a weak_ptr to it and looks nothing up once
        it has expired. */
    std::weak_ptr<const bool> LifeToken() const { return mLife; }

    /** (context, name, out found) → parameter id. */
    std::function<unsigned(const std::string&, const std::string&, bool&)> mParamIdResolver;

    /** The accessibility layers of the build ("accessibilitylayer"), made on first use. */
    std::shared_ptr<AccessibilityLayerList> mAccessibilityLayers;

    // ---------------------------------------------------------------- lookups
    /** The signals of the component, action or sample memory of that name
        (searched in this order). Throws CException for an unknown name or an
        action that sends no signals. */
    virtual Signals* GetSender(const std::string& name);
    /** The slots of the component or action of that name. Throws CException
        for an unknown name or an action that receives no signals. */
    virtual Slots* GetReceiver(const std::string& name);
    /** Substitutes the constants in a text (macro or plain syntax) and turns
        "item_list(param)" into the comma-joined item names of that discrete
        parameter. */
    virtual std::string ExpandText(const std::string& text);
    /** Substitutes the constants in a text (macro or plain syntax). */
    std::string Substitute(const std::string& text) const;

private:
    std::shared_ptr<const bool> mLife = std::make_shared<const bool>(true);
};
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
