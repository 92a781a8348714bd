/*
 * Builds the board's two pop-up menus, one for a band and one for the canvas, and carries out what
 * is picked from them. Each menu is built from the current state, shown asynchronously, and
 * answers through a callback that passes the picked id to its handler. The handlers turn ids into
 * work through MenuSteps, which tries one family of ids after another and reports false when an id
 * is not its own. Builder and handler share nothing but the MenuId numbers, so each offset, item
 * count and table order must agree on both sides. Edits that leave a ghost curve take the snapshot
 * before they write.
 */
#include "ui/board/EqDisplay.h"

#include "processor/ParameterIds.h"
#include "processor/QuorvinaQAudioProcessor.h"
#include "ui/board/BandNames.h"
#include "ui/board/NamedUndoStep.h"
#include "ui/board/ParameterWrites.h"

namespace kelvane::ui
{
// The index is the picked id minus recipeFirst, and the count of five is repeated in the menu loop
// and in the handler's range test. The slope is used for cut types only and the range only when
// dynamics is true, so the zeros in the other rows are never written.
const EqDisplay::Recipe EqDisplay::recipes[5] = {
    { "Rumble cut", FilterType::lowCut, 30.0f, 0.0f, 0.707f, 1, false, 0.0f },
    { "De-mud", FilterType::bell, 250.0f, -2.5f, 1.0f, 0, false, 0.0f },
    { "De-harsh", FilterType::bell, 3200.0f, 0.0f, 2.0f, 0, true, -6.0f },
    { "De-esser", FilterType::bell, 7500.0f, 0.0f, 3.0f, 0, true, -8.0f },
    { "Air", FilterType::highShelf, 12000.0f, 2.5f, 0.7f, 0, false, 0.0f },
};

namespace
{
// Menu ids.
namespace MenuId
{
// Zero stays unused because PopupMenu reports it when the menu is closed without a pick. Each
// "First" id opens a block with one id per choice, so a block must end before the next id in use:
// the eight types take 100 to 107, the five channels 200 to 204 and the seven slopes 400 to 406.
enum : int
{
    addBandHere = 1,
    analyzerFirst = 10,
    freezeAnalyzer = 20,
    peakHold = 21,
    noteSnap = 23,
    resonanceHunter = 24,
    mascotReactions = 25,
    rangeFirst = 30,
    analyzerChannelFirst = 40,
    recipeFirst = 60,
    typeFirst = 100,
    channelFirst = 200,
    dynamicEq = 300,
    deleteBand = 301,
    duplicateBand = 310,
    invertGain = 311,
    resetGain = 312,
    writeMemo = 320,
    eraseMemo = 321,
    slopeFirst = 400
};
} // namespace MenuId

// The suffixes a duplicate copies from its source, in this order.
constexpr const char* duplicatedSuffixes[] {
    // Frequency and gain are absent because duplicateBand hands them to addBand itself. A band
    // parameter added later is not carried over to duplicates until its suffix is listed here.
    ParameterIds::type, ParameterIds::slope, ParameterIds::q, ParameterIds::channel,
    ParameterIds::dynOn, ParameterIds::dynAuto, ParameterIds::dynThreshold, ParameterIds::dynRange,
    ParameterIds::dynAttack, ParameterIds::dynRelease, ParameterIds::satDrive, ParameterIds::satCharacter
};

// The component menus open in: the child of the enclosing plug-in editor that holds the board
// (the scaled content), so the menu is drawn inside the window at its scale; the top-level
// component outside an editor.
juce::Component* menuParentFor (juce::Component& board)
{
    // Climbs from the board until the parent is the editor, so the result is a direct child of the
    // editor, or the board itself if it sits there directly. At the root the parent is null, the
    // cast gives null and the loop ends.
    for (auto* c = &board; c != nullptr; c = c->getParentComponent())
        if (auto* parent = c->getParentComponent(); dynamic_cast<juce::AudioProcessorEditor*> (parent) != nullptr)
            return c;
    return board.getTopLevelComponent();
}
} // namespace

// The menus' steps on the board's model: what a picked id does to the bands and the view.
struct EqDisplay::MenuSteps
{
    // Callers ask this before they open an undo step or take a snapshot, so a full board is left
    // without an empty step or a needless ghost.
    static bool freeBandExists (const EqDisplay& board)
    {
        // A band without an "on" parameter is skipped and does not count as free.
        for (const auto& bp : board.bandParams)
            if (bp.on != nullptr && ! EqDisplay::isOn (bp.on))
                return true;
        return false;
    }

    // Type, channel, slope and the dynamics switch: one gesture each, and the old curve stays as a
    // fading ghost. False when the id is none of them.
    static bool applyShapeEdit (EqDisplay& board, int b, int result)
    {
        // The suffix and value are only gathered here, so an id of another family leaves before
        // anything is touched.
        const char* suffix = nullptr;
        float value = 0.0f;
        // The offset within the block is the choice index: id 102 gives type 2. The upper bound
        // must match the number of items buildBandMenu adds.
        if (result >= MenuId::typeFirst && result < MenuId::typeFirst + 8)
        {
            suffix = ParameterIds::type;
            value = (float) (result - MenuId::typeFirst);
        }
        else if (result >= MenuId::channelFirst && result < MenuId::channelFirst + 5)
        {
            suffix = ParameterIds::channel;
            value = (float) (result - MenuId::channelFirst);
        }
        else if (result >= MenuId::slopeFirst && result < MenuId::slopeFirst + 7)
        {
            suffix = ParameterIds::slope;
            value = (float) (result - MenuId::slopeFirst);
        }
        else if (result == MenuId::dynamicEq)
        {
            suffix = ParameterIds::dynOn;
            // Toggles the value held at the moment of the pick, which may differ from the tick
            // drawn when the menu was opened.
            value = EqDisplay::isOn (board.bandParams[b].dynOn) ? 0.0f : 1.0f;
        }
        else
            return false;
        // Must come before the write, or the ghost would show the new curve instead of the old
        // one.
        board.snapshotCurve();
        board.setBandParameter (b, suffix, value);
        return true;
    }

    static void deleteBandFromMenu (EqDisplay& board, int b)
    {
        // The memo is cleared before the band is removed. The copyState call after both is made
        // for its side effect, since it flushes changed parameter values into the state tree at
        // once instead of leaving them to a later timer; the copy itself is dropped.
        board.snapshotCurve();
        board.clearMemo (b);
        board.processor.removeBand (b);
        // Unnamed, but the memo and the band still go into one step together.
        (void) board.processor.apvts.copyState();
        // Deleting a band that is not selected leaves the selection as it is.
        if (b == board.selectedBand)
            board.clearSelection();
    }

    // A copy of the band about two semitones higher, with every setting but on, bypass, frequency
    // and gain, selected; nothing when every band is in use.
    static void duplicateBand (EqDisplay& board, int b)
    {
        if (! freeBandExists (board))
            return;
        auto& processor = board.processor;
        board.snapshotCurve();
        beginNamedUndoStep (processor, "Duplicate band");
        // Read before addBand, so the new band's frequency and gain come from the source as it
        // stood.
        const auto source = board.bandSettings (b);
        // Two semitones are a factor of about 1.1225, so 1000 Hz becomes 1120 Hz. Near the top the
        // limit holds: 38000 Hz would give 42560 and is set to 40000.
        const float f = juce::jlimit (20.0f, 40000.0f, source.frequency * 1.12f);
        const int n = processor.addBand (f, source.gainDb);
        if (n >= 0)
        {
            // The raw values are in plain units, which setBandParameter takes too. An id the state
            // does not know gives null and is passed over.
            for (const char* suffix : duplicatedSuffixes)
                if (const auto* raw = processor.apvts.getRawParameterValue (ParameterIds::bandParameterId (b, suffix)))
                    board.setBandParameter (n, suffix, raw->load (std::memory_order_relaxed));
            board.selectNewBand (n);
        }
        // Stands outside the test so that the step opened above is closed even when addBand
        // returns a negative index.
        endNamedUndoStep (processor);
    }

    // Gain edits open their step only when the gain really changes under its interval.
    static void setGainAsStep (EqDisplay& board, int b, const char* name, float newGain)
    {
        auto* param = board.bandParameter (b, ParameterIds::gain);
        if (param == nullptr)
            return;
        const float current = board.bandSettings (b).gainDb;
        // Compares the value that would really be stored, after snapping and clamping to the
        // range. Resetting a band already at 0 dB ends here with no ghost and no undo step, and so
        // does inverting it, because -0 equals 0.
        if (param->getNormalisableRange().snapToLegalValue (newGain) == current)
            return;
        board.snapshotCurve();
        beginNamedUndoStep (board.processor, name);
        board.setBandParameter (b, ParameterIds::gain, newGain);
        endNamedUndoStep (board.processor);
    }
    // The band menu's commands below its sub-menus; nothing for any other id.
    static void applyBandCommand (EqDisplay& board, int b, int result)
    {
        switch (result)
        {
            case MenuId::deleteBand:    deleteBandFromMenu (board, b); break;
            case MenuId::duplicateBand: duplicateBand (board, b); break;
            case MenuId::invertGain:    setGainAsStep (board, b, "Invert gain", -board.bandSettings (b).gainDb); break;
            case MenuId::resetGain:     setGainAsStep (board, b, "Reset gain", 0.0f); break;
            case MenuId::writeMemo:     board.openMemoEditor (b); break;
            case MenuId::eraseMemo:     board.eraseMemo (b); break;
            default: break;
        }
    }

    // A recipe's band, set up as one named undo step and selected; nothing when every band is in use.
    static void addRecipe (EqDisplay& board, const EqDisplay::Recipe& r)
    {
        if (! freeBandExists (board))
            return;
        // The canvas handler does not end a pending wheel burst for recipes, so it is done here,
        // before the named step opens. With no free band the burst stays open.
        board.endWheelGesture();
        beginNamedUndoStep (board.processor, juce::String ("Add recipe: ") + r.name);
        const int index = board.processor.addBand (r.frequency, r.gain);
        if (index >= 0)
        {
            board.setBandParameter (index, ParameterIds::type, (float) r.type);
            board.setBandParameter (index, ParameterIds::q, r.q);
            // Other types skip the slope, so it stays as addBand left it.
            if (BandRules::isCut (r.type))
                board.setBandParameter (index, ParameterIds::slope, (float) r.slope);
            if (r.dynamics)
            {
                // De-harsh and De-esser start at 0 dB gain and get their cut from the dynamic
                // range, -6 and -8. Threshold, attack and release are not written here.
                board.setBandParameter (index, ParameterIds::dynOn, 1.0f);
                board.setBandParameter (index, ParameterIds::dynAuto, 1.0f);
                board.setBandParameter (index, ParameterIds::dynRange, r.range);
            }
            board.selectNewBand (index);
        }
        endNamedUndoStep (board.processor);
    }

    // The board menu's view settings: analyzer mode, freeze, peak hold, note snap, resonance hunter,
    // mascot reactions, display range and analyzer channel. False for any other id.
    static bool applyViewSetting (EqDisplay& board, int result)
    {
        auto& processor = board.processor;
        if (result >= MenuId::analyzerFirst && result < MenuId::analyzerFirst + 4)
        {
            if (auto* param = processor.apvts.getParameter (ParameterIds::analyzer))
            {
                // The analyzer mode is a plug-in parameter, so the write is wrapped in a gesture
                // to let the host see it as one complete edit. Id 12 writes 2, which the menu
                // lists as "Post".
                param->beginChangeGesture();
                writePlainValue (*param, (float) (result - MenuId::analyzerFirst));
                param->endChangeGesture();
            }
        }
        else if (result == MenuId::freezeAnalyzer)
            board.analyzerFrozen = ! board.analyzerFrozen;
        else if (result == MenuId::peakHold)
            board.setPeakHold (! board.peakHoldEnabled);
        else if (result == MenuId::noteSnap)
        {
            board.noteSnapEnabled = ! board.noteSnapEnabled;
            // Stored as a property of the state tree with no undo manager, so the switch is saved
            // with the state but is not an undoable edit. The mascot switch below works the same
            // way.
            processor.apvts.state.setProperty ("noteSnap", board.noteSnapEnabled, nullptr);
            board.publishHint();
        }
        else if (result == MenuId::resonanceHunter)
            board.setResonanceHunter (! board.resonanceHunterEnabled);
        else if (result == MenuId::mascotReactions)
        {
            const bool wasOn = board.mascotReactionsEnabled;
            board.mascotReactionsEnabled = ! wasOn;
            processor.apvts.state.setProperty ("mascotReactions", board.mascotReactionsEnabled, nullptr);
            if (wasOn)
                board.mascotTicks = 0;
        }
        else if (result >= MenuId::rangeFirst && result < MenuId::rangeFirst + 3)
        {
            // In the order of the menu's range texts: id 31 gives index 1, which is 12 dB.
            const float ranges[] { 6.0f, 12.0f, 24.0f };
            board.setDisplayRange (ranges[result - MenuId::rangeFirst]);
        }
        else if (result >= MenuId::analyzerChannelFirst && result < MenuId::analyzerChannelFirst + 3)
            processor.analyzerChannel.exchange (result - MenuId::analyzerChannelFirst);
        else
            return false;
        return true;
    }
};

//==============================================================================
juce::PopupMenu EqDisplay::buildBandMenu (int band) const
{
    // A band index outside the range returns this menu empty.
    juce::PopupMenu menu;
    if (band < 0 || band >= numBands)
        return menu;

    // The ticks and the choice of items come from this one reading, so they show the band as it
    // was when the menu was built.
    const auto settings = bandSettings (band);
    const int t = settings.type;
    const int c = settings.channel;
    const int s = settings.slope;

    menu.addSectionHeader ("Band " + juce::String (band + 1));

    juce::PopupMenu types;
    for (int i = 0; i < 8; ++i)
        types.addItem (MenuId::typeFirst + i, filterTypeNames[i], true, i == t);
    menu.addSubMenu ("Type", types);

    juce::PopupMenu channels;
    for (int i = 0; i < 5; ++i)
        channels.addItem (MenuId::channelFirst + i, channelModeNames[i], true, i == c);
    menu.addSubMenu ("Channel", channels);

    // The slope list is offered for cut types only, and the gain and dynamics items further down
    // only for types that have a gain.
    if (BandRules::isCut (t))
    {
        juce::PopupMenu slopes;
        for (int i = 0; i < 7; ++i)
            slopes.addItem (MenuId::slopeFirst + i, filterSlopeNames[i], true, i == s);
        menu.addSubMenu ("Slope", slopes);
    }

    menu.addSeparator();
    menu.addItem (MenuId::duplicateBand, "Duplicate band", true, false);
    if (BandRules::hasGain (t))
    {
        menu.addItem (MenuId::invertGain, "Invert gain", true, false);
        menu.addItem (MenuId::resetGain, "Reset gain", true, false);
        menu.addItem (MenuId::dynamicEq, "Dynamic EQ", true, settings.dynamicsOn);
    }
    menu.addSeparator();
    menu.addItem (MenuId::writeMemo, "Write memo...", true, false);
    if (getMemo (band).isNotEmpty())
        menu.addItem (MenuId::eraseMemo, "Erase memo", true, false);
    menu.addSeparator();
    menu.addItem (MenuId::deleteBand, "Delete band", true, false);
    return menu;
}

juce::PopupMenu EqDisplay::buildCanvasMenu() const
{
    juce::PopupMenu menu;
    menu.addItem (MenuId::addBandHere, "Add band here", true, false);

    juce::PopupMenu recipeMenu;
    for (int i = 0; i < 5; ++i)
        recipeMenu.addItem (MenuId::recipeFirst + i, recipes[i].name, true, false);
    menu.addSubMenu ("Recipes", recipeMenu);
    menu.addSeparator();

    juce::PopupMenu analyzer;
    const int mode = analyzerMode();
    const char* analyzerNames[] { "Off", "Pre", "Post", "Pre+Post" };
    for (int i = 0; i < 4; ++i)
        analyzer.addItem (MenuId::analyzerFirst + i, analyzerNames[i], true, i == mode);
    menu.addSubMenu ("Analyzer", analyzer);

    menu.addItem (MenuId::freezeAnalyzer, "Freeze analyzer", true, analyzerFrozen);
    menu.addItem (MenuId::peakHold, "Peak hold", true, peakHoldEnabled);
    menu.addItem (MenuId::noteSnap, "Note snap + piano ruler", true, noteSnapEnabled);
    menu.addItem (MenuId::resonanceHunter, "Resonance hunter", true, resonanceHunterEnabled);
    menu.addItem (MenuId::mascotReactions, "Tibbenk reactions", true, mascotReactionsEnabled);

    juce::PopupMenu range;
    // Built from UTF-8 bytes because a juce::String made from a plain char pointer expects ASCII.
    const juce::String plusMinus = juce::String::fromUTF8 ("\xc2\xb1");
    // The half decibel of margin lets a range slightly off its nominal value still tick the right
    // item: 12.2 gives index 1. Anything above 12.5 ticks 24 dB.
    const int rangeTicked = displayRangeDb <= 6.5f ? 0 : displayRangeDb <= 12.5f ? 1 : 2;
    const char* rangeTexts[] { "6 dB", "12 dB", "24 dB" };
    for (int i = 0; i < 3; ++i)
        range.addItem (MenuId::rangeFirst + i, plusMinus + rangeTexts[i], true, i == rangeTicked);
    menu.addSubMenu ("Display range", range);

    juce::PopupMenu channel;
    const int analyzerChannel = processor.analyzerChannel.load (std::memory_order_relaxed);
    const char* channelNames[] { "Stereo", "Mid", "Side" };
    for (int i = 0; i < 3; ++i)
        channel.addItem (MenuId::analyzerChannelFirst + i, channelNames[i], true, i == analyzerChannel);
    menu.addSubMenu ("Analyzer channel", channel);
    return menu;
}

//==============================================================================
std::function<void (int)> EqDisplay::bandMenuCallback (int band)
{
    // The menu answers later, when the board may already be gone; the SafePointer is then null and
    // the pick is dropped.
    return [safeThis = juce::Component::SafePointer<EqDisplay> (this), band] (int result)
    {
        if (safeThis != nullptr)
            safeThis->handleBandMenuResult (band, result);
    };
}

std::function<void (int)> EqDisplay::canvasMenuCallback (juce::Point<float> position)
{
    // The position is captured by value, so a new band lands where the menu was asked for, not
    // where the mouse is when the item is picked.
    return [safeThis = juce::Component::SafePointer<EqDisplay> (this), position] (int result)
    {
        if (safeThis != nullptr)
            safeThis->handleCanvasMenuResult (position, result);
    };
}

void EqDisplay::showBandMenu (int band, juce::Point<int> screenPosition)
{
    // A board that is not on screen has nowhere to open a menu (JUCE 7 would look for a display
    // that a window-less board does not have).
    if (! isShowing())
        return;
    auto menu = buildBandMenu (band);
    menu.setLookAndFeel (&getLookAndFeel());
    menu.showMenuAsync (juce::PopupMenu::Options()
                            .withParentComponent (menuParentFor (*this))
                            .withTargetScreenArea ({ screenPosition.x, screenPosition.y, 1, 1 })
                            .withMinimumWidth (170),
                        bandMenuCallback (band));
}

void EqDisplay::showCanvasMenu (juce::Point<float> position, juce::Point<int> screenPosition)
{
    if (! isShowing())
        return;
    auto menu = buildCanvasMenu();
    menu.setLookAndFeel (&getLookAndFeel());
    menu.showMenuAsync (juce::PopupMenu::Options()
                            .withParentComponent (menuParentFor (*this))
                            .withTargetScreenArea ({ screenPosition.x, screenPosition.y, 1, 1 })
                            .withMinimumWidth (170),
                        canvasMenuCallback (position));
}

//==============================================================================
void EqDisplay::handleBandMenuResult (int b, int result)
{
    // Must come first, because the index is used on bandParams below.
    if (b < 0 || b >= numBands)
        return;
    inspector.noteActivity();
    // The band may have been switched off while the menu was open.
    if (! isOn (bandParams[b].on))
        return;
    // Closed without a pick: only a repaint, and a pending wheel burst stays open.
    if (result == 0)
    {
        repaint();
        return;
    }
    // A menu edit is never part of a pending wheel or nudge burst.
    endWheelGesture();

    // Shape edits are tried first; only an id they turn down goes on to the commands, which ignore
    // what they do not know.
    if (! MenuSteps::applyShapeEdit (*this, b, result))
        MenuSteps::applyBandCommand (*this, b, result);
    repaint();
}

void EqDisplay::handleCanvasMenuResult (juce::Point<float> position, int result)
{
    // Ids that are neither a recipe nor "Add band here" fall through to the view settings. A menu
    // closed without a pick takes that path too, changes nothing there and ends in the repaint.
    if (result >= MenuId::recipeFirst && result < MenuId::recipeFirst + 5)
        MenuSteps::addRecipe (*this, recipes[result - MenuId::recipeFirst]);
    else if (result == MenuId::addBandHere)
    {
        endWheelGesture();
        // A height that gives no finite gain counts as 0 dB, and the rest is held to 30 dB either
        // way, so a point at +40 dB adds a band at +30.
        const float gain = juce::jlimit (-30.0f, 30.0f, finiteOr (yToDb (position.y), 0.0f));
        // A negative index means no band was added, and the selection then stays as it was.
        const int index = processor.addBand (xToFreq (position.x), gain);
        if (index >= 0)
            selectNewBand (index);
    }
    else
        (void) MenuSteps::applyViewSetting (*this, result);
    repaint();
}
} // namespace kelvane::ui
