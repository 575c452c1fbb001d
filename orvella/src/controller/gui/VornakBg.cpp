#include "controller/gui/VornakBg.h"

#include "controller/gui/NamedParams.h"

#include "Utils/QuilvaneImageManager.h"
#include "Utils/SShared.h"

#include "CException.h"

namespace Quilvane::JuceQuilvaneLib::Vornak
{
namespace
{
/** The image set of the 100% resolution. */
constexpr const char* kBaseImageSet = "100%";

enum class LayerKind
{
    Analog,
    Digital,
    Mix
};

const char* KindName(LayerKind kind)
{
    switch (kind)
    {
    case LayerKind::Digital:
        return "Digital";
    case LayerKind::Mix:
        return "Mix";
    case LayerKind::Analog:
        break;
    }
    return "Analog";
}

LayerKind KindOfLayer(std::uint8_t first, std::uint8_t second, const std::array<bool, 4>& bypassed)
{
    bool sample = false;
    bool synth = false;
    for (const std::uint8_t part : {first, second})
    {
        if (part > 3 || bypassed[part])
            continue;
        (part < 2 ? sample : synth) = true;
    }
    if (sample && synth)
        return LayerKind::Mix;
    return synth ? LayerKind::Digital : LayerKind::Analog;
}
} // namespace

std::string ChooseBackgroundKey(const std::array<std::uint8_t, 4>& order, const std::array<bool, 4>& bypassed)
{
    const LayerKind a = KindOfLayer(order[0], order[1], bypassed);
    const LayerKind b = KindOfLayer(order[2], order[3], bypassed);
    if (a == b)
        return KindName(a);
    if (a == LayerKind::Mix && b == LayerKind::Analog)
        return "eMixA_AnalogB";
    return std::string(KindName(a)) + "A_" + KindName(b) + "B";
}

const std::vector<std::string>& VornakBg::ExpectedParams()
{
    static const std::vector<std::string> names = {"LayerPartsRouting", "Engine0Bypass", "Engine1Bypass",
                                                   "Engine2Bypass", "Engine3Bypass"};
    return names;
}

const std::vector<std::pair<std::string, std::string>>& VornakBg::Images()
{
    static const std::vector<std::pair<std::string, std::string>> images = {
        {"Analog", "analog.png"},
        {"Digital", "digital.png"},
        {"Mix", "mix.png"},
        {"AnalogA_DigitalB", "analog_a_digital_b.png"},
        {"AnalogA_MixB", "analog_a_mix_b.png"},
        {"DigitalA_AnalogB", "digital_a_analog_b.png"},
        {"DigitalA_MixB", "digital_a_mix_b.png"},
        {"eMixA_AnalogB", "mix_a_analog_b.png"},
        {"MixA_DigitalB", "mix_a_digital_b.png"}};
    return images;
}

std::unique_ptr<VornakBg> VornakBg::CreateFromXml(const rapidxml::xml_node<>* element, const std::string& name,
                                                  DeclarativeUI::SShared& shared)
{
    const std::vector<unsigned> ids = ReadNamedParams(element, name, shared, ExpectedParams());
    auto background = std::make_unique<VornakBg>(name, shared.mParamGenerator, ids, shared.mResourcesFolder);
    // Before the editor is on a display no image set is chosen yet: the
    // pictures are checked in the base set, and the image manager loads them
    // from the set chosen later.
    QuilvaneImageManager& images = *QuilvaneImageManager::GetInstance();
    if (images.GetImageSize().empty())
        images.SetImageSize(kBaseImageSet);
    std::string folder = shared.mResourcesFolder;
    if (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    for (const auto& [key, file] : Images())
    {
        const std::string path = folder + "/bitmap/background_bmp/__SIZE__/Placeholders/" + file;
        if (!background->GetImages().SetImageAttribute(key, path))
            throw CException("Background image not existing : " + path, "VornakBg", __LINE__);
    }
    return background;
}

VornakBg::VornakBg(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                   const std::vector<unsigned>& paramIds, std::string resourcesFolder)
    : SmartComponent(name), IViewControlled(generator, paramIds, this, 0), mResourcesFolder(std::move(resourcesFolder))
{
}

VornakBg::~VornakBg() = default;

void VornakBg::UpdateViewFromModel(int index)
{
    if (index == 0)
        if (const DeclarativeUI::IParameterController* routing = GetParamController(0))
        {
            const std::string bytes = routing->GetDataAsString();
            for (std::size_t k = 0; k < mOrder.size() && k < bytes.size(); ++k)
                mOrder[k] = static_cast<std::uint8_t>(bytes[k]);
        }
    std::array<bool, 4> bypassed{};
    for (std::size_t part = 0; part < 4; ++part)
    {
        const DeclarativeUI::IParameterController* bypass = GetParamController(part + 1);
        bypassed[part] = bypass != nullptr && bypass->GetNormalizedValue() > 0.5f;
    }
    mKey = ChooseBackgroundKey(mOrder, bypassed);
    repaint();
}

void VornakBg::paint(juce::Graphics& g)
{
    SmartComponent::paint(g);
    if (mKey.empty())
        return;
    const juce::Image image = GetImages().GetKeyImage(mKey);
    if (image.isValid())
        g.drawImage(image, getLocalBounds().toFloat());
}
} // namespace Quilvane::JuceQuilvaneLib::Vornak
