#pragma once
// The product's sample memory: the shared sample memory, reading files of
// the product's own sample format (".vexx") whole into memory and decoding
// them from there; other files are decoded from disk as the base does.

#include "DeclarativeUI/SampleMemory.h"

#include <rapidxml/rapidxml.hpp>

#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib::Vornak
{
/** The product's sample file extension. */
extern const char* const kProductSampleExtension;

/** True when the path's file name ends with the product's sample extension
    (letters in any case). */
bool IsProductSampleFile(const std::string& path);

class VornakMultiSampleMemory : public DeclarativeUI::MultiSampleMemory
{
public:
    /** The base's declaration ("title", the "sample-path-N" parameters,
        "memory-index", "max-duration"). */
    static std::unique_ptr<VornakMultiSampleMemory> CreateFromXml(const rapidxml::xml_node<>* element,
                                                                  DeclarativeUI::SShared& shared);

    using MultiSampleMemory::MultiSampleMemory;
    ~VornakMultiSampleMemory() override;

    bool ReadSampleFile(const std::string& path, SampleData& sample, std::string& error) const override;
};
} // namespace Quilvane::JuceQuilvaneLib::Vornak
