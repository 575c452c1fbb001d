#pragma once
// The in-memory form of the guided tours: one tutorial per tutorial file, a
// list of steps, each with what happens when it starts (a preset, parameter
// values, signals to widget slots) and what it shows (title, paragraphs, the
// components and rectangles in focus, tooltips). Plain value records; the
// tutorial action derives from TutorialRecords so that they read as
// TutorialAction::Tutorial and so on.

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class SShared;
class SmartComponent;
} // namespace DeclarativeUI

struct TutorialRecords
{
    /** How the user leaves a step. */
    enum class Condition : std::int32_t
    {
        Next = 0,
        Unset = 1,
    };

    struct ParamValue
    {
        std::uint32_t paramId = 0;
        float value = 0.0f;
        /** The value is in the parameter's displayed units. */
        bool mapped = false;
    };

    struct PreSignal
    {
        std::string dest;
        std::string slot;
        std::string value;
    };

    struct TextBlock
    {
        std::int32_t style = 0;
        /** The paragraph, or the image path of an image block. */
        std::string text;
    };

    /** Where a zone or a tooltip lies: in design units, at the current zoom
        and placed in the focus mask (the last two at run time). */
    struct Placement
    {
        juce::Rectangle<int> rect;
        juce::Rectangle<int> scaledRect;
        juce::Rectangle<int> placedRect;
        int offsetY = 0;
        /** Empty: the main zoomable viewport. */
        std::string parentName;
        /** Found for parentName at run time; not owned. */
        DeclarativeUI::SmartComponent* parent = nullptr;
    };

    struct Zone : Placement
    {
        std::string id;
    };

    struct Tooltip : Placement
    {
        /** The zone the tooltip belongs to. */
        std::string zoneId;
        std::string text;
        /** Written without coordinates: the focus mask places it. */
        bool autoPlaced = false;
    };

    using TooltipTable = std::unordered_map<std::string, std::vector<Tooltip>>;

    struct Screen
    {
        std::string title;
        std::vector<TextBlock> textBlocks;
        Condition condition = Condition::Unset;
        /** Component names separated by ";". */
        std::string components;
        std::vector<Zone> zones;
        TooltipTable tooltips;
    };

    /** One step. */
    struct Action
    {
        std::string preset;
        std::vector<ParamValue> paramValues;
        std::vector<PreSignal> preSignals;
        Screen screen;
    };

    struct Tutorial
    {
        /** The file name without ".xml". */
        std::string name;
        std::string category;
        std::string path;
        std::vector<Action> actions;
    };

    /** (tutorial name, full path) of one tutorial file. */
    using TutorialFile = std::pair<std::string, std::string>;

    /** The condition of a condition text ("next", or "" for none); false for
        an unknown text. */
    static bool FindCondition(const std::string& text, Condition& condition);

    /** Every file below the folder (any depth, links to folders not followed)
        whose path ends in ".xml" exactly; empty when the folder is missing. */
    static std::vector<TutorialFile> ListTutorialFiles(const std::string& folder);
    /** The installed files with the user's added: a user file named like an
        installed one takes its place. */
    static std::vector<TutorialFile> MergeTutorialFiles(std::vector<TutorialFile> installed,
                                                        const std::vector<TutorialFile>& user);

    /** Reads every file (sorted in place by name bytes, then path) into the
        tutorials; a broken file is logged (category "gui") and left out.
        Relative preset paths are looked up below presetsFolder. */
    static void GetTutosAndParams(std::vector<TutorialFile>& files, std::vector<Tutorial>& tutorials,
                                  bool& hasCategories, std::vector<std::uint32_t>& paramIds,
                                  std::string& newsTutorialName, DeclarativeUI::SShared& shared,
                                  const std::string& presetsFolder);
};
} // namespace Quilvane::JuceQuilvaneLib
