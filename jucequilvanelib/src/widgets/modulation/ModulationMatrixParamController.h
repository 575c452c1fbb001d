#pragma once
// The parameter binding of a modulation matrix: every (source, destination)
// cell has an amount (normalised 0.5: no modulation) and optionally a switch,
// a curve and a range; each kind is one block of consecutive ids, the
// sources of one destination side by side. Cell (s, d) of a block is its
// first id + s + number of sources x d. A spare entry is pointed at whatever
// cell must be read or written.

#include "DeclarativeUI/IViewControlledWithParamList.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
/** The id of cell (src, dest) of a block of matrix cells that starts at
    `first`: -1 when the block has no first id (-1), -1 with the error line
    "<owner>: out of range src index." (or "dest") of category "param" for
    an index out of range. */
int MatrixCellId(int first, std::uint32_t src, std::uint32_t dest, std::uint32_t nbSrc, std::uint32_t nbDest,
                 const char* owner);

class ModulationMatrixParamController : public DeclarativeUI::IViewControlledWithParamList
{
public:
    /** The entries, in the order of RoleNames(). */
    enum Role : std::size_t
    {
        kFirstAmount = 0,
        kFirstActivated,
        kFirstCurve,
        kFirstSourceActivated,
        kFirstMinRange,
        kFirstMaxRange,
        kDestNames,
        kPresetLoading,
        kCellAccess,
        kRoleCount
    };
    /** "first-amount", "first-activated", "first-curve",
        "first-source-activated", "first-min-range", "first-max-range",
        "dest-names", "preset-loading", "__internal-param-getter__". */
    static const std::vector<std::string>& RoleNames();

    /** Binds the declared parameters (the matrix's roles, then
        `moreRoles`); CException for a declared role outside them. */
    ModulationMatrixParamController(DeclarativeUI::IParameterControllerGenerator* generator,
                                    DeclarativeUI::SmartComponent* owner,
                                    const DeclarativeUI::ParametersAttributes& declared,
                                    const std::vector<std::string>& moreRoles, std::uint32_t nbDest,
                                    std::uint32_t nbSrc);
    ~ModulationMatrixParamController() override;

    std::uint32_t GetNbDest() const { return mNbDest; }
    std::uint32_t GetNbSrc() const { return mNbSrc; }

    /** The id of cell (src, dest) in the block of `role`; -1 when the block
        is not declared, and -1 with an error line (category "param") for a
        source or destination out of range. */
    int GetCellParamId(std::size_t role, std::uint32_t src, std::uint32_t dest) const;
    /** The normalised value of a parameter read through the spare entry;
        `fallback` when the model has no such parameter. */
    float ReadCell(int paramId, float fallback);
    /** One user edit of a parameter through the spare entry (begin, perform,
        end); false when the model has no such parameter. */
    bool WriteCell(int paramId, float normalizedValue);

    /** Refuses (CException with `context`) a matrix whose declared cell blocks
        are not blocks of number of sources x number of destinations
        parameters the model knows, apart from each other and from the other
        declared parameters. */
    void CheckCellBlocks(const std::string& context);

    /** "preset-loading" changes reach PresetLoadingChanged. */
    void UpdateViewFromModel(int index) override;
    /** A preset started (true) or finished (false) loading. */
    virtual void PresetLoadingChanged(bool /*loading*/) {}

private:
    static std::vector<std::string> AllRoles(const std::vector<std::string>& moreRoles);
    DeclarativeUI::IParameterController* PointAt(int paramId);

    std::uint32_t mNbDest;
    std::uint32_t mNbSrc;
    DeclarativeUI::IParameterControllerGenerator* mGenerator;
};
} // namespace Quilvane::JuceQuilvaneLib
