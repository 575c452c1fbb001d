#pragma once
// The product's sample memory: one decoded sample per slot, each slot bound
// to a data parameter holding a sample file path, for the editor's sample
// views. Files of the product's own sample format (".vexx") are read whole
// into memory and decoded from there; other files are decoded from disk.

#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SampleMemory.h"
#include "DeclarativeUI/SignalType.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane
{
class LibSndFile;
}

namespace Quilvane::JuceQuilvaneLib::Vornak
{
/** The product's sample file extension. */
extern const char* const kProductSampleExtension;

/** True when the path's file name ends with the product's sample extension
    (letters in any case). */
bool IsProductSampleFile(const std::string& path);

class VornakMultiSampleMemory : public DeclarativeUI::MultiSampleMemory, public DeclarativeUI::IViewControlled
{
public:
    /** One decoded sample. */
    struct Sample
    {
        /** 0 empty, 1 mono, 2 stereo. */
        std::int32_t mKind = 0;
        float mSampleRate = 44100.0f;
        std::uint64_t mFrameCount = 0;
        std::vector<float> mFirst;
        std::vector<float> mSecond;
    };
    static Sample MakeEmptySample() { return {}; }
    /** The shortest sample accepted, in milliseconds. */
    static constexpr int kMinimumLengthMs = 1;

    /** Reads "title" (required), the "param" declarations (data parameters),
        "memory-index" (required) and "max-duration" (60000 ms; 0 decodes
        whole files). */
    static std::unique_ptr<VornakMultiSampleMemory> CreateFromXml(const rapidxml::xml_node<>* element,
                                                                  DeclarativeUI::SShared& shared);

    VornakMultiSampleMemory(std::string name, DeclarativeUI::IParameterControllerGenerator* generator,
                            std::vector<unsigned> paramIds, int memoryIndex, int maxDuration,
                            DeclarativeUI::SmartComponent* root);
    ~VornakMultiSampleMemory() override;

    /** Decodes one file into the record; false with an error text (empty
        when there is nothing to tell) when it cannot. */
    bool LoadSampleFile(const std::string& path, Sample& sample, std::string& error) const;

    /** A slot's path parameter changed: loads or clears the slot, tells
        "HasSampleInSlot". */
    void UpdateViewFromModel(int index) override;
    void LoadSlot(std::size_t slot, const std::string& path);
    void ClearSlot(std::size_t slot);

    std::size_t GetSlotCount() const { return mSlots.size(); }
    const Sample* GetSample(std::size_t slot) const;
    bool IsSlotEmpty(std::size_t slot) const;
    std::string GetSamplePath(std::size_t slot) const;

private:
    bool DecodeOpenFile(LibSndFile& file, const std::string& path, Sample& sample, std::string& error) const;

    struct Slot
    {
        std::string mPath;
        Sample mSample;
    };
    std::vector<Slot> mSlots;
    DeclarativeUI::SmartComponent* mRoot;
    DeclarativeUI::SignalOf<void(int, int)> mHasSampleInSlot;
};
} // namespace Quilvane::JuceQuilvaneLib::Vornak
