#pragma once
// Sub-modules that every voice holds alike, copied from one built once per
// process.

#include <array>
#include <cstddef>
#include <utility>

namespace Quilvane::dsp
{
/** The module `make` builds, built once per process and kept for the
    process's life. A sub-module every voice holds alike copies it instead of
    being built again in every voice: its name is then looked up and its
    records and switches are set once, and each copy is the module `make`
    would have built. A model is never prepared or run, so its buffers stay
    empty; a pointer into itself is one its copy constructor rebinds (the
    changed bytes'); a module with a seed is copied only through a function
    that gives the copy a seed of its own (ModOsc::CopyWithOwnNoise). Each
    call site's lambda is a type of its own, so each keeps its own module.
    Copies may be made on several threads at once (the module is only
    read). */
template <class Make>
const auto& ProcessModel(Make make)
{
    static const auto model = make();
    return model;
}

/** The module `make` builds, with its records frozen
    (FreezeRecordsForCopiesThatWrite): a
    model whose copies read its records in place until one of them stores a
    value that changes one (each copy then takes its own, into a block
    reserved for it when it was made). For a leaf whose records are written
    only through UnitModule's setters. Not for the audio thread. */
template <class Make>
auto FrozenModel(Make make)
{
    auto module = make();
    module.FreezeRecordsForCopiesThatWrite();
    return module;
}

/** A fixed array of copies of one module, each made by `copy(model)` (a
    module with a seed of its own copies through a function that reseeds). */
template <class T, class Copy, std::size_t... I>
std::array<T, sizeof...(I)> CopiesOf(const T& model, std::index_sequence<I...>, Copy copy)
{
    return {{((void)I, copy(model))...}};
}

/** A fixed array of plain copies of one module. */
template <class T, std::size_t... I>
std::array<T, sizeof...(I)> CopiesOf(const T& model, std::index_sequence<I...> each)
{
    return CopiesOf(model, each, [](const T& one) { return T(one); });
}
} // namespace Quilvane::dsp
