#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class QuorvinaQAudioProcessor;

namespace kelvane::ui
{
// The preset browser drawn as a school timetable over the whole editor: the factory presets are
// the periods of MON to FRI, the user presets stand in an "AFTER SCHOOL" column. A click on a
// cell loads its preset and leaves the timetable open; a click beside every cell, or Escape,
// closes it.
class TimetableBrowser : public juce::Component
{
public:
    // One clickable cell. `index` is the factory or user preset index, -1 for an empty period,
    // -2 for the cell that counts the user presets beyond the first ten.
    struct Cell
    {
        juce::Rectangle<float> area;
        bool isUser = false;
        int index = -1;
        int period = 0;   // 1-based period row of a factory cell, 0 for user cells
    };

    static constexpr int emptyPeriodIndex = -1;
    static constexpr int overflowIndex = -2;
    // User presets listed by name; any further ones are only counted.
    static constexpr int maxListedUserPresets = 10;

    explicit TimetableBrowser (QuorvinaQAudioProcessor& processor);

    // Called before a preset loads (the editor keeps the board's curve for its morph).
    std::function<void()> onBeforeLoad;
    // Called after every load attempt, also one that failed (the editor refreshes the top bar).
    std::function<void()> onLoaded;
    // Filled by the editor before it shows the timetable.
    juce::StringArray userPresetNames;
    // Index into the cells under the mouse, -1 for none; reset when the timetable opens.
    int hoveredCell = -1;

    // Rebuilds gridArea, afterSchoolArea, rows and cells from the size, the factory presets and
    // userPresetNames. Runs when the timetable opens and on resize, never per paint.
    void layoutCells();
    // The index of the first cell containing the point (right and bottom edges excluded), or -1.
    int cellAt (juce::Point<float> position) const;
    // Moves the hover glow, repainting only the two cells concerned.
    void setHoveredCell (int index);

    const std::vector<Cell>& getCells() const noexcept { return cells; }
    juce::Rectangle<float> getGridArea() const noexcept { return gridArea; }
    juce::Rectangle<float> getAfterSchoolArea() const noexcept { return afterSchoolArea; }
    int getRows() const noexcept { return rows; }
    // The text of the cell that counts the user presets beyond the first ten.
    juce::String overflowText() const;
    // Whether a cell shows the preset the processor reports as current.
    bool isCurrentPreset (const Cell& cell) const;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;

private:
    // The name a cell shows; empty for the overflow cell and for indices beyond the lists.
    juce::String presetNameOf (const Cell& cell) const;
    void drawCell (juce::Graphics& g, int cellIndex) const;
    void drawHeaders (juce::Graphics& g) const;

    QuorvinaQAudioProcessor& processor;
    // Built by layoutCells only.
    std::vector<Cell> cells;
    juce::Rectangle<float> gridArea;
    juce::Rectangle<float> afterSchoolArea;
    int rows = 4;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TimetableBrowser)
};
} // namespace kelvane::ui
