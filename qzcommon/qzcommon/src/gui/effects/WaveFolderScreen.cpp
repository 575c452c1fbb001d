#include "qzcommon/src/gui/effects/WaveFolderScreen.h"

#include "Utils/SShared.h"

#include <algorithm>
#include <cmath>

namespace Quilvane::JuceQuilvaneLib::QzCommon
{
namespace
{
constexpr double kTwoPi = 6.283185307179586;

std::array<WaveFolderScreen::Table, 3> MakeTables()
{
    std::array<WaveFolderScreen::Table, 3> tables{};
    constexpr auto n = static_cast<double>(WaveFolderScreen::kTableSize);
    for (std::size_t i = 0; i < WaveFolderScreen::kTableSize; ++i)
    {
        const double phase = kTwoPi * static_cast<double>(i) / n;
        tables[0][i] = static_cast<float>(std::sin(phase));
        const double x = 4.0 * static_cast<double>(i) / n;
        tables[1][i] = static_cast<float>(i <= 512 ? x : i <= 1536 ? 2.0 - x : x - 4.0);
        tables[2][i] =
            static_cast<float>(0.81 * std::sin(phase) + 0.405 * std::sin(3.0 * phase) + 0.2025 * std::sin(4.0 * phase));
    }
    // The tables' zeros are exact.
    for (WaveFolderScreen::Table& table : tables)
        table[0] = table[1024] = 0.0f;
    return tables;
}

/** The table read at index j (periodic), interpolated; no wrap to entry 0 after the last. */
float Read(const WaveFolderScreen::Table& table, float j)
{
    const float k = std::floor(j);
    const auto n = static_cast<std::size_t>(static_cast<long long>(k) & 2047);
    const float a = table[n];
    const float b = n == WaveFolderScreen::kTableSize - 1 ? a : table[n + 1];
    return a + (j - k) * (b - a);
}
} // namespace

const std::string WaveFolderScreen::kTag = "wavefolderscreen";

const std::vector<std::string>& WaveFolderScreen::Roles()
{
    static const std::vector<std::string> roles = {"FoldView", "FoldControl", "FoldType"};
    return roles;
}

std::unique_ptr<DeclarativeUI::SmartComponent>
WaveFolderScreen::Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared)
{
    return CreateScreen<WaveFolderScreen>(element, name, shared);
}

WaveFolderScreen::WaveFolderScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                   const DeclarativeUI::ParametersAttributes& declared)
    : IFXScreen(name, Roles(), generator, declared)
{
    StoreValue(kPrettyAlpha, 0.3f);
    SetPaddingRatio({0.05f, 0.1f});
}

const WaveFolderScreen::Table& WaveFolderScreen::FoldTable(int type)
{
    static const std::array<Table, 3> tables = MakeTables();
    return tables[static_cast<std::size_t>(std::clamp(type, 0, kLastType))];
}

float WaveFolderScreen::Fold(const Table& table, float g, float amount)
{
    if (amount < 1.0f)
    {
        const float folded = Read(table, 1024.0f * g + 4096.0f);
        return g + (folded - g) * std::clamp(amount, 0.0f, 1.0f);
    }
    return Read(table, (0.5f * g * amount + 1.0f + kMostFold) * 2048.0f);
}

void WaveFolderScreen::SetScreenAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                                           DeclarativeUI::SShared& shared)
{
    ReadFloatAttribute("pretty-alpha-amount", kPrettyAlpha, element, style, shared, false);
    SetPaddingRatio({0.05f, 0.1f});
    IFXScreen::SetScreenAttributes(element, style, shared);
}

void WaveFolderScreen::UpdateViewFromModel(int index)
{
    const auto role = static_cast<std::size_t>(index);
    float v = 0.0f;
    if (!ReadRole(role, v))
        return;
    if (role == kFoldView)
        StoreValue(kFoldAmount, kMostFold * std::clamp(v, 0.0f, 1.0f));
    else if (role == kFoldTypeRole)
    {
        // The screen holds three tables: a later step reads as the last.
        const int step = GetParamController(kFoldTypeRole)->GetDiscreteIndex();
        StoreValue(kFoldType, static_cast<float>(std::clamp(step, 0, kLastType)));
    }
}

void WaveFolderScreen::RebuildGeometry(const ScreenState& state)
{
    const Table& table = FoldTable(static_cast<int>(state.Value(kFoldType)));
    const float amount = state.Value(kFoldAmount);
    WavePoints(state, mWave,
               [&table, amount](float t, std::size_t) { return Fold(table, std::sin(6.2831855f * t), amount); });
    StripAlong(mWave, 3.0f * state.mScale, mOutlineStrip);
    CloseAlongCentre(mWave, state.mInnerWidth, 0.0f, state, mFillPolygon);
}
} // namespace Quilvane::JuceQuilvaneLib::QzCommon
