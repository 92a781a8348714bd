// The band vocabulary at its edges (switches at 0.5, type values outside the choices, the
// design-input clamps near Nyquist, proportional Q, the add-band shape, levels and rates), and
// the readers that must agree on it: the engine, the processor's addBand, the board, its menu and
// the inspector.

#include "BoardTestSupport.h"
#include "PanelTestAccess.h"

#include "processor/dsp/BandRules.h"

#include <cmath>
#include <limits>

namespace
{
// Checks the band rules in two stages. Plain tests first call the rule functions directly, mostly
// through tables whose last column names the row when it fails. Fixture tests then put edge values
// into the bands of a live processor and compare what the engine, the board, its menu and the
// inspector make of them. In those tests the engine's reading, or the rule applied to it, is the
// reference the others must match. The quiet NaN serves both stages, since a NaN that slips
// through a comparison or a clamp is the easiest way for two readers to part.
const float notANumber = std::numeric_limits<float>::quiet_NaN();
const float infinity = std::numeric_limits<float>::infinity();

// The comparison is a strict greater-than, which also makes NaN read as off because every ordered
// comparison with NaN is false. The nextafter rows use the floats directly beside 0.5, so neither
// a greater-or-equal nor a tolerance would pass.
TEST (BandRules, ASwitchIsOnOnlyAboveOneHalf)
{
    struct Row { float value; bool on; const char* what; };
    const Row rows[] = {
        { 0.0f, false, "0" },
        { 0.5f, false, "exactly 0.5" },
        { std::nextafter (0.5f, 1.0f), true, "just above 0.5" },
        { std::nextafter (0.5f, 0.0f), false, "just below 0.5" },
        { 1.0f, true, "1" },
        { notANumber, false, "NaN" },
        { infinity, true, "+inf" },
        { -infinity, false, "-inf" },
    };
    for (const auto& row : rows)
        EXPECT_EQ (BandRules::isOn (row.value), row.on) << row.what;
}

// A finite value is limited to 0 to 7 and loses its fraction: 2.7 gives 2, a bell, and 7.99 gives
// 7, a tilt. The limit has to come before the cast, because converting 1e30 to an int is undefined
// in C++. NaN and both infinities are not clamped but fall back to the bell, so +inf and 1e30 end
// at different types.
TEST (BandRules, ChoiceValuesAreTruncatedAndClampedAsTheEngineReadsThem)
{
    struct Row { float value; int type; const char* what; };
    const Row rows[] = {
        { -5.0f, FilterType::lowCut, "negative" },
        { -0.5f, FilterType::lowCut, "just negative" },
        { 0.99f, FilterType::lowCut, "below 1" },
        { 2.7f, FilterType::bell, "truncated, not rounded" },
        { 6.0f, FilterType::highCut, "high cut" },
        { 7.99f, FilterType::tilt, "below 8" },
        { 8.0f, FilterType::tilt, "8 is a tilt" },
        { 1.0e30f, FilterType::tilt, "far beyond an int" },
        { notANumber, FilterType::bell, "NaN" },
        { infinity, FilterType::bell, "+inf" },
        { -infinity, FilterType::bell, "-inf" },
    };
    for (const auto& row : rows)
        EXPECT_EQ (BandRules::filterType (row.value), row.type) << row.what;

    // The second argument is the fallback for a value that is no number and the third is the
    // highest index, itself allowed: 6.5 with a top of 6 gives 6, and NaN with a fallback of 3
    // gives 3.
    EXPECT_EQ (BandRules::choiceIndex (6.5f, 0, 6), 6);
    EXPECT_EQ (BandRules::choiceIndex (-3.0f, 0, 4), 0);
    EXPECT_EQ (BandRules::choiceIndex (notANumber, 3, 4), 3);
}

// The gain column is checked against both hasGain and supportsDynamics, so a type takes dynamics
// exactly when it has a gain. The last two rows pass through filterType first, showing that
// out-of-range values get the traits of the type they are clamped to.
TEST (BandRules, CutsGainsAndDynamicsByType)
{
    struct Row { int type; bool cut, gain; const char* what; };
    const Row rows[] = {
        { FilterType::lowCut, true, false, "Low Cut" },
        { FilterType::lowShelf, false, true, "Low Shelf" },
        { FilterType::bell, false, true, "Bell" },
        { FilterType::notch, false, false, "Notch" },
        { FilterType::bandPass, false, false, "Band Pass" },
        { FilterType::highShelf, false, true, "High Shelf" },
        { FilterType::highCut, true, false, "High Cut" },
        { FilterType::tilt, false, true, "Tilt" },
        { BandRules::filterType (-1.0f), true, false, "a negative value reads as a Low Cut" },
        { BandRules::filterType (9.0f), false, true, "a value above 7 reads as a Tilt" },
    };
    for (const auto& row : rows)
    {
        EXPECT_EQ (BandRules::isCut (row.type), row.cut) << row.what;
        EXPECT_EQ (BandRules::hasGain (row.type), row.gain) << row.what;
        EXPECT_EQ (BandRules::supportsDynamics (row.type), row.gain) << row.what;
    }
    // No type has both a slope and a gain.
    for (int t = 0; t < 8; ++t)
        EXPECT_FALSE (BandRules::isCut (t) && BandRules::hasGain (t)) << t;
}

// The ceiling is the lower of 0.45 times the rate and 40 kHz. At 44.1 kHz that is 19845 Hz, so 30
// kHz is pulled down; at 192 kHz the product is 86400 Hz and the fixed 40 kHz takes over. Results
// are compared exactly, so a frequency inside the range must come back unchanged.
TEST (BandRules, DesignFrequencyStaysWithinTwentyHertzAndBelowNyquist)
{
    struct Row { float hz; double rate; float expected; const char* what; };
    const Row rows[] = {
        { 5.0f, 48000.0, 20.0f, "below 20 Hz" },
        { 19.9f, 48000.0, 20.0f, "just below 20 Hz" },
        { 20.0f, 48000.0, 20.0f, "20 Hz" },
        { -100.0f, 48000.0, 20.0f, "negative" },
        { 1000.0f, 48000.0, 1000.0f, "inside" },
        { 21600.0f, 48000.0, 21600.0f, "exactly 0.45 fs" },
        { 21601.0f, 48000.0, 21600.0f, "above 0.45 fs" },
        { 30000.0f, 44100.0, 19845.0f, "30 kHz at 44.1 kHz" },
        { 40000.0f, 88200.0, 39690.0f, "40 kHz at 88.2 kHz" },
        { 30000.0f, 192000.0, 30000.0f, "30 kHz at 192 kHz" },
        { 50000.0f, 192000.0, 40000.0f, "beyond 40 kHz at 192 kHz" },
        { infinity, 48000.0, 21600.0f, "+inf" },
    };
    for (const auto& row : rows)
        EXPECT_EQ (BandRules::designFrequency (row.hz, row.rate), row.expected) << row.what;

    // An input of 1e9 Hz lands on the ceiling at each rate, from 3600 Hz at a rate of 8000 up to
    // 40 kHz at 768000. Staying strictly below half the rate is what keeps a digital filter design
    // valid.
    for (double rate : { 8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0, 768000.0 })
    {
        const float f = BandRules::designFrequency (1.0e9f, rate);
        EXPECT_LT (f, rate / 2.0) << rate;
        EXPECT_LE (f, 40000.0f) << rate;
    }
}

// The factor on Q rises in a straight line from 0.55 at 0 dB to 1 at 15 dB of gain, boost or cut
// alike. For 7.5 dB it is 0.55 + 0.45 * 0.5 = 0.775, so Q 2 becomes 1.55. The clamp to 0.1 to 18
// comes last: Q 0.15 at 0 dB narrows to 0.0825 and is then raised to 0.1. It also applies when the
// proportional switch is off or the type is no bell.
TEST (BandRules, ProportionalQNarrowsOnlyABellAndStaysInRange)
{
    struct Row { int type; float q, gain; bool proportional; float expected; const char* what; };
    const Row rows[] = {
        { FilterType::bell, 2.0f, 0.0f, true, 1.1f, "0 dB: 0.55 Q" },
        { FilterType::bell, 2.0f, 7.5f, true, 1.55f, "7.5 dB: 0.775 Q" },
        { FilterType::bell, 1.0f, 12.0f, true, 0.91f, "12 dB: 0.91 Q" },
        { FilterType::bell, 2.0f, -15.0f, true, 2.0f, "-15 dB: the full Q" },
        { FilterType::bell, 2.0f, 24.0f, true, 2.0f, "beyond 15 dB: the full Q" },
        { FilterType::bell, 2.0f, notANumber, true, 1.1f, "a gain that is no number counts as 0 dB" },
        { FilterType::bell, 2.0f, 0.0f, false, 2.0f, "switched off" },
        { FilterType::lowShelf, 2.0f, 0.0f, true, 2.0f, "a shelf keeps its Q" },
        { FilterType::tilt, 2.0f, 0.0f, true, 2.0f, "a tilt keeps its Q" },
        { FilterType::bell, 0.15f, 0.0f, true, 0.1f, "narrowed below the range: clamped after" },
        { FilterType::notch, 0.05f, 0.0f, false, 0.1f, "below the range" },
        { FilterType::bell, 50.0f, 0.0f, false, 18.0f, "above the range" },
    };
    for (const auto& row : rows)
        EXPECT_FLOAT_EQ (BandRules::designQ (row.type, row.q, row.gain, row.proportional), row.expected) << row.what;
}

// Both edges belong to the bell: 80 Hz and 16 kHz themselves give a bell at Q 1, and the next
// float outward gives a cut at Q 0.707.
TEST (BandRules, AnAddedBandIsACutOnlyBeyondItsEdges)
{
    struct Row { float hz; int type; float q; const char* what; };
    const Row rows[] = {
        { 20.0f, FilterType::lowCut, 0.707f, "20 Hz" },
        { std::nextafter (80.0f, 0.0f), FilterType::lowCut, 0.707f, "just below 80 Hz" },
        { 80.0f, FilterType::bell, 1.0f, "80 Hz" },
        { 16000.0f, FilterType::bell, 1.0f, "16 kHz" },
        { std::nextafter (16000.0f, 40000.0f), FilterType::highCut, 0.707f, "just above 16 kHz" },
        { 40000.0f, FilterType::highCut, 0.707f, "40 kHz" },
    };
    for (const auto& row : rows)
    {
        const auto shape = BandRules::addedBandShape (row.hz);
        EXPECT_EQ (shape.type, row.type) << row.what;
        EXPECT_EQ (shape.q, row.q) << row.what;
    }
}

// Levels follow 20 log10 of the magnitude, so 1e-5 meets the -100 dB floor exactly. An infinite
// magnitude also reads as the floor, not as a very loud level. The tolerance of 1e-9 only absorbs
// rounding in the logarithm, and a NaN result would fail it.
TEST (BandRules, LevelsAndRatesHaveOneFloorAndOneFallback)
{
    struct DbRow { double magnitude, db; const char* what; };
    const DbRow dbRows[] = {
        { 1.0, 0.0, "unity" },
        { 10.0, 20.0, "x10" },
        { 1.0e-5, -100.0, "exactly the floor" },
        { 1.0e-7, -100.0, "below the floor" },
        { 0.0, -100.0, "zero" },
        { -1.0, -100.0, "negative" },
        { std::numeric_limits<double>::quiet_NaN(), -100.0, "NaN" },
        { std::numeric_limits<double>::infinity(), -100.0, "+inf" },
    };
    for (const auto& row : dbRows)
        EXPECT_NEAR (BandRules::magnitudeToDb (row.magnitude), row.db, 1e-9) << row.what;

    // A rate is usable only when finite and above zero; anything else becomes 48000, so later
    // divisions by the rate have a sound divisor.
    struct RateRow { double rate, expected; const char* what; };
    const RateRow rateRows[] = {
        { 44100.0, 44100.0, "known" },
        { 0.0, 48000.0, "zero" },
        { -1.0, 48000.0, "negative" },
        { std::numeric_limits<double>::quiet_NaN(), 48000.0, "NaN" },
        { std::numeric_limits<double>::infinity(), 48000.0, "+inf" },
    };
    for (const auto& row : rateRows)
        EXPECT_EQ (BandRules::hostRate (row.rate), row.expected) << row.what;
}

// Bell, notch and band pass keep their own Q but never go below 1. The cuts, shelves and the tilt
// ignore the band's Q and listen at a fixed 0.9, whether it is 4 or 0.5.
TEST (BandRules, ListeningUsesAtLeastQ1ForTheNarrowTypes)
{
    struct Row { int type; float q, expected; const char* what; };
    const Row rows[] = {
        { FilterType::bell, 0.5f, 1.0f, "a wide bell" },
        { FilterType::bell, 4.0f, 4.0f, "a narrow bell" },
        { FilterType::notch, 0.3f, 1.0f, "notch" },
        { FilterType::bandPass, 2.0f, 2.0f, "band pass" },
        { FilterType::lowCut, 4.0f, 0.9f, "low cut" },
        { FilterType::highShelf, 4.0f, 0.9f, "shelf" },
        { FilterType::tilt, 0.5f, 0.9f, "tilt" },
    };
    for (const auto& row : rows)
        EXPECT_EQ (BandRules::listenQ (row.type, row.q), row.expected) << row.what;
}

// Each field has its own replacement, and an infinity is replaced like a NaN instead of being
// clamped: a Q of -inf becomes 1, not the lower limit of 0.1.
TEST (BandRules, ValuesThatAreNoNumberReadAsWhatTheBandActsWith)
{
    BandSettings s;
    s.frequency = notANumber;
    s.gainDb = infinity;
    s.q = -infinity;
    s.rangeDb = notANumber;
    s.saturationDrive = notANumber;
    const auto f = BandRules::withFiniteValues (s);
    EXPECT_EQ (f.frequency, 1000.0f);
    EXPECT_EQ (f.gainDb, 0.0f);
    EXPECT_EQ (f.q, 1.0f);
    EXPECT_EQ (f.rangeDb, 0.0f) << "a range that is no number gives no dynamic gain";
    EXPECT_EQ (f.saturationDrive, 0.0f);

    // Finite values must pass through untouched, negative gain and range included, so this step
    // does no range clamping.
    BandSettings finite;
    finite.frequency = 250.0f;
    finite.gainDb = -3.0f;
    finite.q = 7.0f;
    finite.rangeDb = -9.0f;
    const auto kept = BandRules::withFiniteValues (finite);
    EXPECT_EQ (kept.frequency, 250.0f);
    EXPECT_EQ (kept.gainDb, -3.0f);
    EXPECT_EQ (kept.q, 7.0f);
    EXPECT_EQ (kept.rangeDb, -9.0f);
}

// One failing condition is enough to keep a band out of the kernel. The drive limit of 0.001 is
// inclusive, and a NaN drive fails the comparison. The settings go in raw here: withFiniteValues
// would turn that NaN into 0, and the band would then qualify.
TEST (BandRules, TheKernelRendersOnlyPlainBandsOnStereoMidOrSide)
{
    struct Row { int channel; bool bypass, dynamics; float drive; bool rendered; const char* what; };
    const Row rows[] = {
        { ChannelMode::stereo, false, false, 0.0f, true, "stereo" },
        { ChannelMode::mid, false, false, 0.0f, true, "mid" },
        { ChannelMode::side, false, false, 0.001f, true, "side, drive at the limit" },
        { ChannelMode::stereo, false, false, 0.0011f, false, "drive above the limit" },
        { ChannelMode::stereo, false, false, notANumber, false, "a drive that is no number" },
        { ChannelMode::left, false, false, 0.0f, false, "left" },
        { ChannelMode::right, false, false, 0.0f, false, "right" },
        { ChannelMode::stereo, true, false, 0.0f, false, "bypassed" },
        { ChannelMode::stereo, false, true, 0.0f, false, "dynamic" },
    };
    for (const auto& row : rows)
    {
        BandSettings s;
        s.on = true;
        s.channel = row.channel;
        s.bypass = row.bypass;
        s.dynamicsOn = row.dynamics;
        s.saturationDrive = row.drive;
        EXPECT_EQ (BandRules::rendersInKernel (s), row.rendered) << row.what;
    }
    // Each row above switches its band on, so this is the one case that leaves the on field at its
    // default.
    BandSettings off;
    EXPECT_FALSE (BandRules::rendersInKernel (off));
}
} // namespace

//==============================================================================
using BandRulesAgreementTest = kelvane::test::BoardTest;

// Band indices count from zero, so index 4 is band 5.
TEST_F (BandRulesAgreementTest, ABandAtExactlyOneHalfIsFreeToEveryReader)
{
    // Bands 1 to 4 are on; band 5 sits exactly on the switch's edge.
    plantRaw (bandId (4, ParameterIds::on), 0.5f);
    setParameter (bandId (4, ParameterIds::freq), 1000.0f);
    EXPECT_FALSE (processor->bandEngine.readBandSettings (4).on);
    EXPECT_FALSE (probe->bandSettings (4).on);
    // A result of -1 means no node was hit. The query is made at the very point where band 5's
    // node would sit, so only its being off can hide it.
    EXPECT_EQ (probe->nodeAt (board->nodePosition (4), 18.0f), -1);

    // addBand takes the first band that is not on: this one.
    EXPECT_EQ (processor->addBand (50.0f, 3.0f), 4);
    EXPECT_TRUE (probe->bandSettings (4).on);
    EXPECT_EQ (probe->bandType (4), FilterType::lowCut);
}

// The type values cover each choice plus negative, fractional, oversized and NaN ones. Every
// reader has to resolve them as the engine does: 8.5 and 100 as a tilt, -1 as a low cut, NaN as a
// bell.
TEST_F (BandRulesAgreementTest, BoardMenuAndInspectorOfferDynamicsExactlyWhereTheEngineAppliesThem)
{
    const float typeValues[] = { -1.0f, 0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.5f, 100.0f, notANumber };
    for (float typeValue : typeValues)
    {
        SCOPED_TRACE (typeValue);
        // Each pass starts from a proper bell before the raw type goes in, so nothing carries over
        // from the previous value.
        setBand (2, FilterType::bell, 1000.0f, 6.0f);
        plantRaw (bandId (2, ParameterIds::type), typeValue);
        const int engineType = processor->bandEngine.readBandSettings (2).type;
        const bool dynamics = BandRules::supportsDynamics (engineType);

        EXPECT_EQ (probe->bandType (2), engineType);
        EXPECT_EQ (probe->bandSupportsDynamics (2), dynamics);

        // The flags gather over the whole menu, so an entry counts wherever it stands among the
        // items. Both must match in each direction: a missing entry fails just as a surplus one
        // does.
        bool menuOffersDynamics = false, menuOffersSlope = false;
        const auto menu = probe->buildBandMenu (2); // the iterator keeps only a reference
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            menuOffersDynamics = menuOffersDynamics || it.getItem().text == "Dynamic EQ";
            menuOffersSlope = menuOffersSlope || it.getItem().text == "Slope";
        }
        EXPECT_EQ (menuOffersDynamics, dynamics);
        EXPECT_EQ (menuOffersSlope, BandRules::isCut (engineType));

        // The inspector is attached after the type is planted, so it builds its answer from the
        // value under test.
        kelvane::ui::InspectorTestAccess (probe->inspector).attachTo (2);
        EXPECT_EQ (kelvane::ui::InspectorTestAccess (probe->inspector).hasDynamics(), dynamics);
    }
    kelvane::ui::InspectorTestAccess (probe->inspector).attachTo (-1);
}

TEST_F (BandRulesAgreementTest, TheBoardDrawsABandWithTheValuesTheEngineDesignsItWith)
{
    // With the other bands off, band 1 is the only one drawn, which the later check for exactly
    // one curve job relies on.
    switchEveryBandOff();
    // A Q that is no number: the engine starts the band at Q 1, so the board draws Q 1.
    setBand (0, FilterType::bell, 1000.0f, 9.0f, 1.0f);
    (void) paintBoard();
    // This is a copy, since the next paint can rebuild the stored path and the comparison needs
    // the earlier curve.
    const auto withQ1 = probe->bandCurvePaths.at (0);
    plantRaw (bandId (0, ParameterIds::q), notANumber);
    (void) paintBoard();
    EXPECT_EQ (probe->bandCurvePaths.at (0).getBounds(), withQ1.getBounds());
    EXPECT_EQ (probe->bandSettings (0).q, 1.0f);

    // With proportional Q, a dynamic bell is drawn at the Q of its gain plus its dynamic gain, as
    // the engine designs it.
    setBand (0, FilterType::bell, 1000.0f, 0.0f, 2.0f);
    setParameter (ParameterIds::proportionalQ, 1.0f);
    setParameter (bandId (0, ParameterIds::dynOn), 1.0f);
    // The dynamic gain is written straight into the engine, so no audio has to run to produce it.
    // The band's own gain is 0 dB, which makes the total -12 dB.
    processor->bandEngine.dynamicGainDb[0] = -12.0f;
    const auto jobs = probe->buildCurveJobs();
    // Stops the test before jobs[0] is read from an empty list.
    ASSERT_EQ (jobs.size(), 1u);
    BiquadSection expected[maxBandSections];
    int n = 0;
    // The reference uses the Q for the total gain: 2 * (0.55 + 0.45 * 12 / 15) = 1.82. Taking the
    // Q from the static 0 dB would give 1.1 and other coefficients, so the checks below tell the
    // two apart.
    designBandSections (FilterType::bell, probe->effectiveSampleRate(), 1000.0f,
                        BandRules::designQ (FilterType::bell, 2.0f, -12.0f, true), -12.0f, 0, expected, &n);
    // Index 1 holds the section count of the dynamic curve. It must agree before the first
    // sections are compared.
    ASSERT_EQ (jobs[0].numSections[1], n);
    EXPECT_DOUBLE_EQ (jobs[0].dynamicSections[0].b1, expected[0].b1);
    EXPECT_DOUBLE_EQ (jobs[0].dynamicSections[0].a2, expected[0].a2);
}
