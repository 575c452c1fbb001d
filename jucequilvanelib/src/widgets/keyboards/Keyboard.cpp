#include "widgets/keyboards/Keyboard.h"

#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/QuilvaneImageManager.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "widgets/keyboards/KeyboardKey.h"

#include "CException.h"
#include "CLog.h"
#include "MidiNoteNames.h"
#include "Resources.h"
#include "stlutils.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace ui = DeclarativeUI;

namespace
{
/** Semitones from a white note down to the next white note, by note class
    (0 for the black keys). */
constexpr int kImageKeyboardWhiteStep[12] = {1, 0, 2, 0, 2, 1, 0, 2, 0, 2, 0, 2};
constexpr float kImageKeyboardMinRatio = 1.0f / 127.0f;
const char* const kImageKeyboardNameError =
    "Keyboard bitmap name not well formed : key_up_MIDI_bounds_POSXSTART_POSXEND ";
const char* const kImageKeyboardPartError =
    "Keyboard bitmap name not well formed : key_up_MIDI_bounds_POSXSTART_POSXEND_top ";

/** The field as a decimal number; a field that is none fails like a badly formed name. */
int NumberField(const std::string& field, const std::string& path)
{
    char* end = nullptr;
    const long value = std::strtol(field.c_str(), &end, 10);
    if (field.empty() || end == nullptr || *end != '\0')
        throw CException(kImageKeyboardNameError + path, "Keyboard", __LINE__);
    return static_cast<int>(value);
}
} // namespace

Keyboard::Keyboard(const std::string& name, ui::IParameterControllerGenerator* generator, const Settings& settings,
                   const std::string& folder, const std::string& imageFolder)
    : ImageKeysKeyboard(name), mGenerator(generator), mSettings(settings)
{
    ReadImages(folder, imageFolder);
}

Keyboard::~Keyboard()
{
    ReleaseHeldNotes();
    for (auto& [note, info] : mKeys)
        for (KeyboardKey* key : {info.mainKey, info.bottomKey})
            DetachKey(key);
}

std::unique_ptr<ui::SmartComponent> Keyboard::CreateFromXML(const rapidxml::xml_node<>* element,
                                                            const std::string& name, ui::SShared& shared)
{
    const rapidxml::xml_node<>* style =
        ui::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    Settings settings;
    std::string path;
    static_cast<KeySetSettings&>(settings) = ReadKeySetSettings(element, name, shared, path);
    if (const auto* adjust = element->first_attribute("adjust-spacing"))
        settings.mAdjustSpacing = LeadingDigits(adjust->value()) > 0;
    settings.mMinimalSpacing =
        XMLUtils::GetIntAttributeMax("minimal-spacing", element, nullptr, shared, 0, std::numeric_limits<int>::max());
    if (const auto* margin = XMLUtils::FindAttributeWithFallback("drag-margin", element, style))
        settings.mDragMargin = static_cast<int>(XMLUtils::GetDoubleConstant(margin->value(), shared));
    const bool only200p = XMLUtils::GetBoolAttribute("only-200p-images", element, style, shared, true);

    // The folder read is the one of the current image size; the pictures'
    // paths keep "__SIZE__" unless every size shares one folder.
    std::string sized = path;
    stlutils::ReplaceAll(sized, "__SIZE__", QuilvaneImageManager::GetInstance()->GetImageSize());
    std::string folder;
    if (!Resources::GetInstance()->FindFile(sized, folder, true, false))
        QUILVANE_THROW(name + ": keyboard image folder not found: " + sized);
    std::string imageFolder = folder;
    if (!only200p)
    {
        const std::size_t at = folder.find(sized);
        imageFolder = (at == std::string::npos ? folder : folder.substr(0, at)) + path;
    }
    return std::make_unique<Keyboard>(name, shared.mParamGenerator, settings, folder, imageFolder);
}

void Keyboard::ReadImages(const std::string& folder, const std::string& imageFolder)
{
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder))
    {
        if (entry.is_directory())
            continue;
        std::vector<std::string> fields;
        stlutils::Split(entry.path().stem().string(), fields, "_", false);
        if (fields.size() < 5)
            continue;
        const std::string image = imageFolder + "/" + entry.path().filename().string();
        const std::string full = entry.path().string();
        const auto refuse = [&](const char* error) {
            mKeys.clear();
            throw CException(error + full, "Keyboard", __LINE__);
        };
        if (fields[0] != "key" || fields[3] != "bounds")
            refuse(kImageKeyboardNameError);
        int note = 0;
        try
        {
            note = NumberField(fields[2], full);
        }
        catch (const CException&)
        {
            refuse(kImageKeyboardNameError);
        }
        if (note < mSettings.mMidiFirst || note >= mSettings.mMidiFirst + mSettings.mNbKeys)
            continue;
        const bool up = fields[1] == "up";
        if (!up && fields[1] != "down")
            refuse(kImageKeyboardNameError);
        KeyInfo& info = mKeys[static_cast<unsigned>(note)];
        if (fields.size() == 7)
        {
            const bool top = fields[6] == "top";
            if (!top && fields[6] != "bottom")
                refuse(kImageKeyboardPartError);
            mTwoPartKeys = mTwoPartKeys || up;
            (up ? (top ? info.upImage : info.upBottomImage) : (top ? info.downImage : info.downBottomImage)) = image;
        }
        else
            (up ? info.upImage : info.downImage) = image;
        int x = 0;
        try
        {
            x = NumberField(fields[4], full);
        }
        catch (const CException&)
        {
            refuse(kImageKeyboardNameError);
        }
        (up ? info.upPosX : info.downPosX) = static_cast<int>(static_cast<float>(x) * mSettings.mScaleKeysPosX);
    }
    CheckKeysRead(mSettings, mKeys.size(), mKeys.empty() ? 0u : mKeys.begin()->first);
}

bool Keyboard::IsBlackNote(int note)
{
    return IsBlackMidiNote(note);
}

KeyboardKey* Keyboard::MakeKey(const std::string& name, unsigned note, unsigned paramId, const std::string& down,
                               const std::string& up)
{
    auto key = std::make_unique<KeyboardKey>(name, mGenerator, static_cast<int>(note), paramId);
    key->GetImages().SetImageAttribute("img-on", down);
    key->GetImages().SetImageAttribute("img-hover-on", down);
    key->GetImages().SetImageAttribute("img-off", up);
    key->GetImages().SetImageAttribute("img-hover-off", up);
    key->SetHandlers(GestureHandlers());
    KeyboardKey* made = key.get();
    AdoptChild(std::move(key));
    return made;
}

void Keyboard::InitAsynchronouslyAtTheEnd()
{
    ReleaseHeldNotes();
    ClearChildEntries();
    unsigned index = 0;
    for (auto& [note, info] : mKeys)
    {
        const std::string name = SmartComponent::GetName() + "_" + std::to_string(note);
        info.mainKey = MakeKey(name, note, mSettings.mFirstParamId + index, info.downImage, info.upImage);
        if (mTwoPartKeys && !info.downBottomImage.empty())
            info.bottomKey = MakeKey(name + "_Bottom", note, mSettings.mFirstParamId + index, info.downBottomImage,
                                     info.upBottomImage);
        ++index;
    }
    if (mKeys.empty())
        return;
    const KeyInfo& lowest = mKeys[static_cast<unsigned>(mSettings.mMidiFirst)];
    mXOffset = std::min(lowest.downPosX, lowest.upPosX);
    const std::size_t count = mKeys.size();
    index = 0;
    for (auto& [note, info] : mKeys)
    {
        info.downPosX -= mXOffset;
        info.upPosX -= mXOffset;
        info.mainKey->AddListener(this);
        const int z = mSettings.mTransparency && index < count / 2 ? -1 : 0;
        for (KeyboardKey* key : {info.mainKey, info.bottomKey})
        {
            if (key == nullptr)
                continue;
            key->setVisible(true);
            addChildComponent(key, z);
            int width = 0, height = 0;
            key->GetImages().GetImageSize("img-off", width, height);
            key->setBounds(info.upPosX, 0, width, height);
            AddChildEntry(key);
        }
        ++index;
    }
    if (mTwoPartKeys)
    {
        StackKeysFromBothEnds(
            mSettings.mMidiFirst, static_cast<int>(count),
            [this](int note) { return mKeys[static_cast<unsigned>(note)].mainKey; },
            [this](int note) { return mKeys[static_cast<unsigned>(note)].bottomKey; });
        // The lookups above may have added empty records: they hold no key.
        for (auto it = mKeys.begin(); it != mKeys.end();)
            it = it->second.mainKey == nullptr ? mKeys.erase(it) : std::next(it);
    }
    LayoutChildren();
}

void StackKeysFromBothEnds(int first, int count, const std::function<juce::Component*(int)>& main,
                           const std::function<juce::Component*(int)>& bottom)
{
    const auto front = [](juce::Component* key) {
        if (key != nullptr)
            key->toFront(false);
    };
    const int f = first, c = count;
    for (int j = 0; j < c / 2; ++j)
    {
        front(main(f + j + 1));
        front(main(f + c - 2 - j));
        front(bottom(f + j));
        front(bottom(f + c - 1 - j));
        if (!IsBlackMidiNote(f + j) && !IsBlackMidiNote(f + j + 1))
            front(main(f + j + 1));
        if (!IsBlackMidiNote(f + c - 1 - j) && !IsBlackMidiNote(f + c - 2 - j))
            front(main(f + c - 2 - j));
    }
    if (!IsBlackMidiNote(f + c / 2))
        front(bottom(f + c / 2));
}

void Keyboard::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    const auto scaled = [this](KeyboardKey& key, const char* image, int& width, int& height) {
        int w = 0, h = 0;
        if (!key.GetImages().GetImageSize(image, w, h) || h <= 0)
            return;
        const float s = static_cast<float>(getHeight()) / static_cast<float>(h);
        width = static_cast<int>(static_cast<double>(w) * s);
        height = static_cast<int>(static_cast<double>(h) * s);
    };
    for (auto& [note, info] : mKeys)
    {
        if (info.mainKey == nullptr || info.mainKey->getWidth() <= 0)
            continue;
        info.downX = info.upX = info.mainKey->getX();
        scaled(*info.mainKey, "img-on", info.downWidth, info.downHeight);
        scaled(*info.mainKey, "img-off", info.upWidth, info.upHeight);
        UpdateKeyBounds(note, false);
    }
    if (!mSettings.mAdjustSpacing)
        return;
    // Every gap between neighbouring white keys becomes the smallest one
    // (or the minimal spacing when that is larger).
    std::vector<std::pair<unsigned, unsigned>> pairs;
    for (const auto& [note, info] : mKeys)
    {
        const int step = kImageKeyboardWhiteStep[note % 12];
        if (step == 0 || info.mainKey == nullptr || info.mainKey->getWidth() <= 0 || note < static_cast<unsigned>(step))
            continue;
        if (mKeys.count(note - static_cast<unsigned>(step)) != 0)
            pairs.emplace_back(note - static_cast<unsigned>(step), note);
    }
    const auto gap = [this](const std::pair<unsigned, unsigned>& pair) {
        const KeyInfo& lower = mKeys.at(pair.first);
        return mKeys.at(pair.second).downX - (lower.downX + lower.downWidth);
    };
    int smallest = 1000;
    for (const auto& pair : pairs)
        smallest = std::min(smallest, gap(pair));
    const int target = std::max(smallest, mSettings.mMinimalSpacing);
    for (const auto& pair : pairs)
    {
        const int delta = gap(pair) - target;
        if (delta == 0)
            continue;
        KeyInfo& lower = mKeys.at(pair.first);
        lower.downWidth += delta;
        lower.upWidth += delta;
        UpdateKeyBounds(pair.first, false);
    }
}

void Keyboard::UpdateKeyBounds(unsigned note, bool pressed)
{
    const auto found = mKeys.find(note);
    if (found == mKeys.end())
        return;
    const KeyInfo& info = found->second;
    const juce::Rectangle<int> bounds = pressed ? juce::Rectangle<int>(info.downX, 0, info.downWidth, info.downHeight)
                                                : juce::Rectangle<int>(info.upX, 0, info.upWidth, info.upHeight);
    for (KeyboardKey* key : {info.mainKey, info.bottomKey})
        if (key != nullptr)
            key->setBounds(bounds);
}

void Keyboard::OnToggleChanged(ui::SmartComponent* component)
{
    if (auto* key = dynamic_cast<KeyboardKey*>(component))
        UpdateKeyBounds(static_cast<unsigned>(key->GetMidiNote()), key->GetToggleState());
}

int Keyboard::ComputeVelocity(bool blackKey, bool secondPart, const int& y, const int& height)
{
    float ratio = static_cast<float>(y) / static_cast<float>(height);
    if (blackKey && !secondPart)
        ratio = static_cast<float>(2 * y) / static_cast<float>(height);
    return VelocityOfRatio(ratio);
}

KeyboardKey* Keyboard::GetKey(unsigned note) const
{
    const auto found = mKeys.find(note);
    return found == mKeys.end() ? nullptr : found->second.mainKey;
}

KeyboardKey* Keyboard::GetBottomKey(unsigned note) const
{
    const auto found = mKeys.find(note);
    return found == mKeys.end() ? nullptr : found->second.bottomKey;
}

int Keyboard::PressVelocity(KeyboardKey& key, int y)
{
    return ComputeVelocity(IsBlackNote(key.GetMidiNote()), false, y, key.getHeight());
}

int Keyboard::DragVelocity(const KeyboardKey& /*from*/, const KeyboardKey& target, juce::Point<int> position) const
{
    const float ratio = static_cast<float>(position.y) / static_cast<float>(target.getHeight());
    return ratio < kImageKeyboardMinRatio ? 1 : static_cast<int>(std::min(ratio, 1.0f) * 127.0f);
}

std::optional<int> Keyboard::DragMargin() const
{
    if (!mTwoPartKeys)
        return std::nullopt;
    return static_cast<int>(std::ceil(GetRenderScale() * static_cast<float>(mSettings.mDragMargin)));
}
} // namespace Quilvane::JuceQuilvaneLib
