#include "widgets/keyboards/EightPositionsKeyboard.h"

#include "Utils/QuilvaneImageManager.h"
#include "Utils/SShared.h"
#include "widgets/keyboards/Keyboard.h"

#include "CException.h"
#include "CLog.h"
#include "MidiNoteNames.h"
#include "Resources.h"
#include "stlutils.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>

namespace Quilvane::JuceQuilvaneLib
{
namespace ui = DeclarativeUI;

namespace
{
constexpr int kEightPositionsCount = 8;
const char* const kEightPositionsNameError =
    "EightPositionsKeyboard bitmap name not well formed : key_up_MIDI_bounds_POSXSTART_POSXEND ";
const char* const kEightPositionsGapError =
    "EightPositionsKeyboard key positions not well formed (pos_1 to pos_N, none missing) : ";

/** A whole decimal field; nothing for a field that is none. */
std::optional<int> DecimalField(const std::string& field)
{
    char* end = nullptr;
    const long value = std::strtol(field.c_str(), &end, 10);
    if (field.empty() || end == nullptr || *end != '\0' || value < -100000000 || value > 100000000)
        return std::nullopt;
    return static_cast<int>(value);
}

void ReplaceSize(std::string& path, bool toPlaceholder)
{
    const std::string& size = QuilvaneImageManager::GetInstance()->GetImageSize();
    if (size.empty())
        return;
    if (toPlaceholder)
        stlutils::ReplaceAll(path, size, "__SIZE__");
    else
        stlutils::ReplaceAll(path, "__SIZE__", size);
}
} // namespace

// ------------------------------------------------------------------ the key

EightPositionsKeyboardKey::EightPositionsKeyboardKey(const std::string& name, int midiNote,
                                                     ui::IParameterControllerGenerator* generator, unsigned paramId)
    : KeyboardKey(name, generator, midiNote, paramId,
                  "Do not use a discrete parameter for EightPositionsKeyboard keys - it makes the top part of the keys "
                  "inactive due to a velocity < 0.5",
                  "EightPositionsKeyboardKey")
{
}

std::string EightPositionsKeyboardKey::GetKeyPositionImagePath(int position) const
{
    if (position < 0 || position >= static_cast<int>(mPositionPaths.size()))
    {
        CLog::LogParts("internal", CLog::kError, __FILE__, ":", __LINE__, " [GetKeyPositionImagePath] ",
                       "[EightPositionsKeyboard] Trying to access an element at an invalid position, mPositionPaths "
                       "size : ",
                       mPositionPaths.size(), " , position : ", position);
        return {};
    }
    std::string path = mPositionPaths[static_cast<std::size_t>(position)];
    if (path.empty())
        CLog::LogParts("internal", CLog::kError, __FILE__, ":", __LINE__, " [GetKeyPositionImagePath] ",
                       "[EightPositionsKeyboard] Position path is an empty string");
    ReplaceSize(path, false);
    return path;
}

void EightPositionsKeyboardKey::SetNeighbour(bool black, bool pressed)
{
    (black ? mBlackNeighbour : mWhiteNeighbour) = pressed;
    UpdatePosition();
}

void EightPositionsKeyboardKey::UpdatePosition()
{
    const int position = (GetToggleState() ? 1 : 0) + (mBlackNeighbour ? 2 : 0) + (mWhiteNeighbour ? 4 : 0);
    if (position != mPosition || !mImage.isValid())
    {
        mPosition = position;
        UpdateImage();
    }
}

void EightPositionsKeyboardKey::UpdateImage()
{
    const std::string path = GetKeyPositionImagePath(mPosition);
    mImage = path.empty() ? juce::Image() : QuilvaneImageManager::GetInstance()->LoadImageFromFile(path);
    repaint();
}

void EightPositionsKeyboardKey::paint(juce::Graphics& g)
{
    if (mImage.isValid())
        g.drawImage(mImage, 0, 0, getWidth(), getHeight(), 0, 0, mImage.getWidth(), mImage.getHeight());
}

bool EightPositionsKeyboardKey::hitTest(int x, int y)
{
    if (!mImage.isValid())
        return !GetDrawable().GetBackground().GetColour().isTransparent();
    if (getWidth() <= 0 || getHeight() <= 0)
        return false;
    const int px = static_cast<int>(static_cast<double>(x) * mImage.getWidth() / getWidth());
    const int py = static_cast<int>(static_cast<double>(y) * mImage.getHeight() / getHeight());
    return mImage.getPixelAt(px, py).getARGB() >= 0x40000000u;
}

// ------------------------------------------------------------- the keyboard

EightPositionsKeyboard::EightPositionsKeyboard(const std::string& name, ui::IParameterControllerGenerator* generator,
                                               const Settings& settings, const std::string& folder)
    : ImageKeysKeyboard(name), mGenerator(generator), mSettings(settings), mContainer(name + "_Transformed")
{
    FillMapKeysInfos(folder);
    CheckKeysRead(mSettings, mKeys.size(), mKeys.empty() ? 0u : mKeys.begin()->first);
}

EightPositionsKeyboard::~EightPositionsKeyboard()
{
    ReleaseHeldNotes();
    for (auto& [note, info] : mKeys)
        for (EightPositionsKeyboardKey* key : {info.lowerKey, info.upperKey})
            DetachKey(key);
}

std::unique_ptr<ui::SmartComponent> EightPositionsKeyboard::CreateFromXML(const rapidxml::xml_node<>* element,
                                                                          const std::string& name, ui::SShared& shared)
{
    Settings settings;
    std::string path;
    static_cast<KeySetSettings&>(settings) = ReadKeySetSettings(element, name, shared, path);
    if (const auto* black = element->first_attribute("black-key-height"))
        settings.mBlackKeyHeight = LeadingDigits(black->value());

    // The set is found by its info.txt.
    ReplaceSize(path, false);
    std::string info;
    if (!Resources::GetInstance()->FindFile(path + "/info.txt", info, true, false))
        QUILVANE_THROW(name + ": keyboard image folder not found (no info.txt): " + path);
    const std::string folder = info.substr(0, info.rfind('/'));
    return std::make_unique<EightPositionsKeyboard>(name, shared.mParamGenerator, settings, folder);
}

void EightPositionsKeyboard::FillMapKeysInfos(const std::string& folder)
{
    const auto refuse = [this](const std::string& file) {
        mKeys.clear();
        QUILVANE_THROW(kEightPositionsNameError + file);
    };
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder))
    {
        if (!entry.is_directory())
            continue;
        const std::string keyFolder = entry.path().string();
        std::vector<std::string> fields;
        stlutils::Split(entry.path().filename().string(), fields, "_", false);
        if (fields.empty() || fields[0] != "key")
        {
            CLog::LogParts("gui", CLog::kError, __FILE__, ":", __LINE__, " [FillMapKeysInfos] ",
                           "Folder found in EightPositionsKeyboard path is not a key : ", keyFolder);
            continue;
        }
        const std::optional<int> note = fields.size() >= 2 ? DecimalField(fields[1]) : std::nullopt;
        if (!note)
            refuse(keyFolder);
        if (*note < mSettings.mMidiFirst || *note >= mSettings.mMidiFirst + mSettings.mNbKeys)
            continue;
        PositionKeyInfo& info = mKeys[static_cast<unsigned>(*note)];
        // The file behind each lower picture, to name one that has no key.
        std::array<std::string, kEightPositionsCount> lowerFiles;
        for (const std::filesystem::directory_entry& image : std::filesystem::directory_iterator(entry.path()))
        {
            const std::string full = image.path().string();
            std::vector<std::string> parts;
            stlutils::Split(image.path().stem().string(), parts, "_", false);
            std::optional<int> position, x;
            bool lower = false;
            if (parts.size() >= 5 && parts[1] == "pos" && parts[3] == "x")
            {
                position = DecimalField(parts[2]);
                x = DecimalField(parts[4]);
                lower = parts[0] == "lower";
            }
            else if (parts.size() >= 4 && parts[0] == "pos" && parts[2] == "x")
            {
                position = DecimalField(parts[1]);
                x = DecimalField(parts[3]);
            }
            // Eight places per key: another position has nowhere to go.
            if (!position || !x || *position < 1 || *position > kEightPositionsCount)
                refuse(full);
            std::string stored = full;
            ReplaceSize(stored, true);
            const auto index = static_cast<std::size_t>(*position - 1);
            (lower ? info.lowerPaths : info.upperPaths)[index] = stored;
            if (lower)
                lowerFiles[index] = full;
            info.x[index] = *x;
        }
        // A lower part exists only for a white key with a lower picture in
        // its first position.
        const bool hasLower = !IsBlackMidiNote(*note) && !info.lowerPaths[0].empty();
        for (const std::string& file : lowerFiles)
            if (!file.empty() && !hasLower)
                refuse(file);
        // The positions of each part run from the first with none missing:
        // the key shows them by their order.
        for (const auto* paths : {&info.upperPaths, &info.lowerPaths})
            for (std::size_t k = 1; k < kEightPositionsCount; ++k)
                if ((*paths)[k - 1].empty() && !(*paths)[k].empty())
                {
                    mKeys.clear();
                    QUILVANE_THROW(kEightPositionsGapError + keyFolder);
                }
    }
}

EightPositionsKeyboardKey* EightPositionsKeyboard::MakeKey(const std::string& name, unsigned note, unsigned paramId)
{
    auto key = std::make_unique<EightPositionsKeyboardKey>(name, static_cast<int>(note), mGenerator, paramId);
    key->SetHandlers(GestureHandlers());
    EightPositionsKeyboardKey* made = key.get();
    mContainer.AdoptChild(std::move(key));
    return made;
}

void EightPositionsKeyboard::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    if (mSettings.mBlackKeyHeight > 0 && getHeight() > 0)
    {
        mBlackKeyRatio = static_cast<float>(mSettings.mBlackKeyHeight) / static_cast<float>(getHeight());
        mBlackKeyRatioKnown = true;
    }
}

void EightPositionsKeyboard::InitAsynchronouslyAtTheEnd()
{
    ReleaseHeldNotes();
    // The keys are made once; a second call lays them out again.
    if (!mKeys.empty() && mKeys.begin()->second.upperKey != nullptr)
    {
        LayoutChildren();
        return;
    }
    ClearChildEntries();
    unsigned index = 0;
    int total = 0;
    for (auto& [note, info] : mKeys)
    {
        const std::string name = SmartComponent::GetName() + "_" + std::to_string(note) + "_";
        if (!IsBlackMidiNote(static_cast<int>(note)) && !info.lowerPaths[0].empty())
            info.lowerKey = MakeKey(name + "Lower", note, mSettings.mFirstParamId + index);
        info.upperKey = MakeKey(name + "Upper", note, mSettings.mFirstParamId + index);
        for (std::size_t k = 0; k < kEightPositionsCount && !info.upperPaths[k].empty(); ++k)
        {
            info.upperKey->AddPositionPath(info.upperPaths[k]);
            const auto size =
                QuilvaneImageManager::ReadImageFileSize(info.upperKey->GetKeyPositionImagePath(static_cast<int>(k)));
            if (size)
            {
                info.width[k] = size->mWidth;
                info.upperHeight[k] = size->mHeight;
            }
            total = std::max(total, info.x[k] + info.width[k]);
            if (info.lowerKey != nullptr && !info.lowerPaths[k].empty())
            {
                info.lowerKey->AddPositionPath(info.lowerPaths[k]);
                if (size)
                {
                    info.width[k] = size->mWidth;
                    info.lowerHeight[k] = size->mHeight;
                }
            }
        }
        ++index;
    }
    mTotalWidth = total;
    mContainer.setVisible(true);
    addChildComponent(&mContainer, -1);

    const std::size_t count = mKeys.size();
    index = 0;
    for (auto& [note, info] : mKeys)
    {
        const int z = mSettings.mTransparency && index < count / 2 ? -1 : 0;
        for (EightPositionsKeyboardKey* key : {info.upperKey, info.lowerKey})
        {
            if (key == nullptr)
                continue;
            key->AddListener(this);
            key->setVisible(true);
            mContainer.addChildComponent(key, z);
            if (key == info.upperKey)
                UpdateKeyPosition(note);
            mContainer.AddChildEntry(key);
        }
        ++index;
    }
    mContainer.setBounds(0, 0, std::max(0, mTotalWidth),
                         static_cast<int>(static_cast<float>(getHeight()) / GetRenderScale()));
    LayoutChildren();
    StackKeysFromBothEnds(
        mSettings.mMidiFirst, static_cast<int>(count),
        [this](int note) -> juce::Component* { return GetKey(static_cast<unsigned>(note)); },
        [this](int note) -> juce::Component* { return GetLowerKey(static_cast<unsigned>(note)); });
}

void EightPositionsKeyboard::LayoutChildren()
{
    if (mTotalWidth < 1)
        return;
    for (auto& [note, info] : mKeys)
    {
        UpdateKeyPosition(note);
        for (EightPositionsKeyboardKey* key : {info.upperKey, info.lowerKey})
            if (key != nullptr)
                key->UpdateImage();
    }
    mFitScale = static_cast<float>(getWidth()) / static_cast<float>(mTotalWidth);
    mContainer.setTransform(juce::AffineTransform::scale(mFitScale * mSettings.mScaleKeysPosX));
    mContainer.repaint();
    repaint();
}

void EightPositionsKeyboard::UpdateKeyPosition(unsigned note)
{
    const auto found = mKeys.find(note);
    if (found == mKeys.end() || found->second.upperKey == nullptr)
        return;
    PositionKeyInfo& info = found->second;
    info.upperKey->UpdatePosition();
    if (info.lowerKey != nullptr)
        info.lowerKey->UpdatePosition();
    const auto p = static_cast<std::size_t>(info.upperKey->GetPosition());
    info.upperKey->setBounds(info.x[p], 0, info.width[p], info.upperHeight[p]);
    if (info.lowerKey != nullptr)
        info.lowerKey->setBounds(info.x[p], 0, info.width[p], info.lowerHeight[p]);
}

void EightPositionsKeyboard::SetNeighbourOf(unsigned note, bool black, bool pressed)
{
    const auto found = mKeys.find(note);
    if (found == mKeys.end())
        return;
    for (EightPositionsKeyboardKey* key : {found->second.upperKey, found->second.lowerKey})
        if (key != nullptr)
            key->SetNeighbour(black, pressed);
    UpdateKeyPosition(note);
}

void EightPositionsKeyboard::OnToggleChanged(ui::SmartComponent* component)
{
    auto* key = dynamic_cast<EightPositionsKeyboardKey*>(component);
    if (key == nullptr)
        return;
    key->UpdatePosition();
    const auto a = static_cast<unsigned>(key->GetMidiNote());
    UpdateKeyPosition(a);
    const bool pressed = key->GetToggleState();
    if (mKeys.count(a + 1) == 0)
        return;
    if (IsBlackMidiNote(static_cast<int>(a)))
        SetNeighbourOf(a + 1, true, pressed);
    else
        SetNeighbourOf(IsBlackMidiNote(static_cast<int>(a + 1)) ? a + 2 : a + 1, false, pressed);
}

int EightPositionsKeyboard::ComputeVelocity(bool blackKey, bool secondPart, const int& y, const int& height)
{
    float ratio = static_cast<float>(y) / static_cast<float>(height);
    if (blackKey && !secondPart)
        ratio = static_cast<float>(y) / (static_cast<float>(height) * mBlackKeyRatio);
    return VelocityOfRatio(ratio);
}

int EightPositionsKeyboard::Velocity(bool black, int y, int height) const
{
    const float h = static_cast<float>(height) * (black ? mBlackKeyRatio : 1.0f);
    return VelocityOfRatio(h > 0.0f ? static_cast<float>(y) / h : 1.0f);
}

void EightPositionsKeyboard::MeasureBlackKeyRatio(const EightPositionsKeyboardKey& key)
{
    mBlackKeyRatioKnown = true;
    const juce::Image& image = key.GetCurrentImage();
    if (!image.isValid())
        return;
    bool opaqueSeen = false;
    for (int row = 10; row < image.getHeight(); ++row)
    {
        bool opaque = false;
        for (int x = 0; x < image.getWidth() && !opaque; ++x)
            opaque = image.getPixelAt(x, row).getAlpha() >= 1;
        if (opaque)
            opaqueSeen = true;
        else if (opaqueSeen)
        {
            mBlackKeyRatio = static_cast<float>(row) / static_cast<float>(image.getHeight());
            return;
        }
    }
}

EightPositionsKeyboardKey* EightPositionsKeyboard::GetKey(unsigned note) const
{
    const auto found = mKeys.find(note);
    return found == mKeys.end() ? nullptr : found->second.upperKey;
}

EightPositionsKeyboardKey* EightPositionsKeyboard::GetLowerKey(unsigned note) const
{
    const auto found = mKeys.find(note);
    return found == mKeys.end() ? nullptr : found->second.lowerKey;
}

int EightPositionsKeyboard::PressVelocity(KeyboardKey& key, int y)
{
    // The gestures reach only the keys made here.
    auto& own = static_cast<EightPositionsKeyboardKey&>(key);
    const bool black = IsBlackMidiNote(own.GetMidiNote());
    if (black && !mBlackKeyRatioKnown)
        MeasureBlackKeyRatio(own);
    return Velocity(black, y, own.getHeight());
}

int EightPositionsKeyboard::DragVelocity(const KeyboardKey& from, const KeyboardKey& target,
                                         juce::Point<int> position) const
{
    return Velocity(IsBlackMidiNote(target.GetMidiNote()), from.getY() + position.y - target.getY(),
                    target.getHeight());
}
} // namespace Quilvane::JuceQuilvaneLib
