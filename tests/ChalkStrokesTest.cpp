/*
 * Checks the chalk path builders and the strokes drawn along their paths, mostly by counting and
 * measuring. Paths are taken apart into their points by pointsOf, while strokes are either
 * recorded as a list of fills or rendered to an image and compared pixel by pixel. The recorded
 * fills give access to the number of pieces, their bounds and their alpha, which pixels alone
 * would blur together. A seed runs through nearly all of it: the same seed must repeat a drawing
 * exactly, and a segment moves the seed on for the segment after it. The later tests feed in NaN,
 * infinite and huge values and expect capped or empty results.
 */
#include "ChalkTestSupport.h"

#include "ui/chalk/ChalkPaths.h"
#include "ui/chalk/ChalkSeeds.h"
#include "ui/chalk/ChalkStrokes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace
{
using namespace kelvane::ui;
using kelvane::test::RecordedFill;
using kelvane::test::chalk;
using kelvane::test::recordFills;
using kelvane::test::renderImage;
using kelvane::test::sameImages;

// Collects the start points and line ends in path order. A close element adds no point, so the
// start of a closed outline is counted once. Curves are skipped too, which makes this fit for
// paths made of straight lines.
std::vector<juce::Point<float>> pointsOf (const juce::Path& p)
{
    std::vector<juce::Point<float>> points;
    juce::Path::Iterator it (p);
    while (it.next())
        if (it.elementType == juce::Path::Iterator::startNewSubPath || it.elementType == juce::Path::Iterator::lineTo)
            points.push_back ({ it.x1, it.y1 });
    return points;
}

// Each element overwrites the result, so just the last one counts: a path that is closed and then
// goes on gives false, and so does an empty path.
bool endsWithClose (const juce::Path& p)
{
    bool closed = false;
    juce::Path::Iterator it (p);
    while (it.next())
        closed = it.elementType == juce::Path::Iterator::closePath;
    return closed;
}

//==============================================================================
TEST (ChalkPaths, WobblyCircleHas29PointsWithinTheJitterAndEverySeedStepMovesThemAll)
{
    const juce::Point<float> centre (50.0f, 40.0f);
    const auto a = pointsOf (makeWobblyCircle (centre, 20.0f, 1000u, 1.5f));
    const auto b = pointsOf (makeWobblyCircle (centre, 20.0f, 1001u, 1.5f));

    ASSERT_EQ (a.size(), 29u);
    ASSERT_EQ (b.size(), 29u);
    EXPECT_TRUE (endsWithClose (makeWobblyCircle (centre, 20.0f, 1000u, 1.5f)));

    // Point i takes its jitter from the seed plus 71 times i, so point 2 of the first circle uses
    // 1142 and that of the second 1143. The jitter changes the radius alone and leaves the angle
    // as it is.
    for (size_t i = 0; i < a.size(); ++i)
    {
        const auto radius = a[i].getDistanceFrom (centre);
        EXPECT_NEAR (radius, 20.0f, 1.5f) << "point " << i;
        EXPECT_NEAR (radius, 20.0f + chalkJitter (1000u + 71u * (juce::uint32) i, 1.5f), 1.0e-3f) << "point " << i;
        EXPECT_NE (a[i], b[i]) << "point " << i;
    }

    // Point 0 sits at angle 0 (to the right of the centre), point 7 a quarter turn on.
    EXPECT_NEAR (a[0].y, centre.y, 1.0e-4f);
    EXPECT_GT (a[0].x, centre.x);
    // A quarter turn after 7 even steps makes 28 steps to the turn. The 29th point is therefore
    // back at the angle of the first, with a jitter of its own. As y grows downwards, point 7 lies
    // below the centre.
    EXPECT_NEAR (a[7].x, centre.x, 1.0e-3f);
    EXPECT_GT (a[7].y, centre.y);
}

TEST (ChalkPaths, WobblyLineSplitsIntoStepsAndEndsExactlyAtTheEnd)
{
    // There is one point more than there are pieces. A length of 100 in steps of 30 gives 3 pieces
    // and so 4 points, and a length below the step, even zero, still gives one piece with 2
    // points.
    const struct { float length, step; size_t points; } table[] = {
        { 100.0f, 10.0f, 11 }, { 100.0f, 30.0f, 4 }, { 5.0f, 10.0f, 2 }, { 0.0f, 10.0f, 2 },
    };

    for (const auto& row : table)
    {
        // The factors 0.6 and 0.8 form a 3-4-5 triangle, so the distance between the ends is the
        // row's length: 100 leads from (10, 20) to (70, 100).
        const juce::Point<float> from (10.0f, 20.0f), to (10.0f + row.length * 0.6f, 20.0f + row.length * 0.8f);
        const auto pts = pointsOf (makeWobblyLine (from, to, 77u, 2.0f, row.step));

        ASSERT_EQ (pts.size(), row.points) << "length " << row.length << " step " << row.step;
        // Both ends are compared exactly, without a tolerance. They carry no jitter, so lines that
        // share an end point also meet there.
        EXPECT_EQ (pts.front(), from);
        EXPECT_EQ (pts.back(), to);

        // Inner points leave the straight line sideways by at most the jitter.
        const juce::Line<float> line (from, to);
        // Written as i + 1 < size to leave out both ends without subtracting from an unsigned
        // size. Rows with two points have no inner point and skip the loop.
        for (size_t i = 1; i + 1 < pts.size(); ++i)
        {
            juce::Point<float> nearest;
            // The distance is taken to the nearest point of the line between its ends, so a point
            // that runs past an end by more than the jitter fails too.
            EXPECT_LE (line.getDistanceFromPoint (pts[i], nearest), 2.0f + 1.0e-3f) << "point " << i;
        }
    }

    // Shorter than the step: a single straight segment.
    const auto shortLine = pointsOf (makeWobblyLine ({ 0, 0 }, { 3, 4 }, 5u, 2.0f, 10.0f));
    ASSERT_EQ (shortLine.size(), 2u);
    EXPECT_EQ (shortLine[1], juce::Point<float> (3, 4));
}

TEST (ChalkPaths, WobblyRoundedRectIsAClosedPolygonNearTheRoundedRectangle)
{
    const juce::Rectangle<float> area (10, 10, 120, 40);
    // Zero jitter gives the plain outline as a reference. Points can be paired by index because
    // the jitter moves them without changing their number.
    const auto straight = pointsOf (makeWobblyRoundedRect (area, 9u, 0.0f, 5.0f));
    const auto wobbly = makeWobblyRoundedRect (area, 9u, 0.8f, 5.0f);
    const auto pts = pointsOf (wobbly);

    EXPECT_TRUE (endsWithClose (wobbly));
    ASSERT_EQ (pts.size(), straight.size());
    EXPECT_LE (pts.size(), 24u); // a few chords per corner

    for (size_t i = 0; i < pts.size(); ++i)
    {
        // The jitter acts on x and y separately, so each is checked by itself. A point may move by
        // 0.8 in both, which is about 1.13 along the diagonal.
        EXPECT_LE (std::abs (pts[i].x - straight[i].x), 0.8f) << "point " << i;
        EXPECT_LE (std::abs (pts[i].y - straight[i].y), 0.8f) << "point " << i;
        EXPECT_TRUE (area.expanded (0.01f).contains (straight[i])) << "point " << i;
    }
}

//==============================================================================
TEST (ChalkStrokes, SameSeedDrawsIdenticalPixelsAndAnotherSeedDiffers)
{
    // A drawing that depends on nothing but its seed, so that one loop can compare repeated and
    // changed seeds for every shape.
    struct Row
    {
        const char* name;
        std::function<void (juce::Graphics&, juce::uint32)> draw;
    };

    const Row table[] = {
        { "stroke with halo", [] (juce::Graphics& g, juce::uint32 s) {
              // The seed is used twice, once for the shape of the path and once for the chalk
              // along it.
              drawChalkStroke (g, makeWobblyLine ({ 10, 20 }, { 190, 150 }, s, 2.0f, 12.0f), chalk, 2.0f, s, false); } },
        { "line", [] (juce::Graphics& g, juce::uint32 s) { drawChalkLine (g, { 10, 100 }, { 190, 110 }, chalk, 1.6f, s); } },
        { "circle", [] (juce::Graphics& g, juce::uint32 s) { drawChalkCircle (g, { 100, 100 }, 60, chalk, 1.8f, s, 1.5f, false); } },
        { "arc", [] (juce::Graphics& g, juce::uint32 s) { drawChalkArc (g, { 100, 100 }, 70, -2.4f, 2.4f, chalk, 2.0f, s); } },
        { "rounded rect", [] (juce::Graphics& g, juce::uint32 s) {
              drawChalkStroke (g, makeWobblyRoundedRect ({ 20, 40, 160, 90 }, s, 0.9f, 5.0f), chalk, 1.4f, s + 5u, true); } },
    };

    for (const auto& row : table)
    {
        const auto first = renderImage ([&] (juce::Graphics& g) { row.draw (g, 4242u); });
        const auto again = renderImage ([&] (juce::Graphics& g) { row.draw (g, 4242u); });
        const auto other = renderImage ([&] (juce::Graphics& g) { row.draw (g, 4243u); });

        // Two blank images would pass as identical, so the drawing first has to leave something
        // visible.
        EXPECT_GT (kelvane::test::countNonTransparentPixels (first), 100) << row.name;
        EXPECT_TRUE (sameImages (first, again)) << row.name;
        EXPECT_FALSE (sameImages (first, other)) << row.name;
    }
}

TEST (ChalkStrokes, HaloAddsTwoPathStrokesAtTenAndSixteenPercent)
{
    juce::Path p;
    p.startNewSubPath (10, 10);
    p.lineTo (60, 10);

    // The last argument leaves out the halo when it is true. Everything else is equal, so the
    // difference in count is the halo alone.
    const auto bare = recordFills ([&] (juce::Graphics& g) { drawChalkStroke (g, p, chalk, 2.0f, 1u, true); });
    const auto halo = recordFills ([&] (juce::Graphics& g) { drawChalkStroke (g, p, chalk, 2.0f, 1u, false); });

    ASSERT_EQ (halo.size(), bare.size() + 2);
    // The halo strokes come first and so lie under the pieces, the wider and fainter one at the
    // bottom. Their alphas are 0.10 and 0.16 of 255, that is 25.5 and 40.8, rounded to 26 and 41.
    EXPECT_EQ (halo[0].colour().getAlpha(), 26);
    EXPECT_EQ (halo[1].colour().getAlpha(), 41);
    // The path is horizontal, so the height of the bounds is the width of the stroke: 5.2 and 3.2
    // for a thickness of 2.
    EXPECT_NEAR (halo[0].bounds.getHeight(), 2.6f * 2.0f, 0.01f);
    EXPECT_NEAR (halo[1].bounds.getHeight(), 1.6f * 2.0f, 0.01f);
}

TEST (ChalkStrokes, SegmentIsDrawnInPiecesOfAboutThreeUnitsWithTheirOwnBrightness)
{
    // The number of pieces is the length divided by 3.2, rounded down, but at least 1. So 6.3
    // gives 1.97 and one piece, 6.4 gives exactly 2, and 100 gives 31.25 and 31 pieces.
    const struct { float length; size_t pieces; } table[] = {
        { 3.0f, 1 }, { 6.3f, 1 }, { 6.4f, 2 }, { 33.0f, 10 }, { 100.0f, 31 },
    };

    for (const auto& row : table)
    {
        juce::uint32 seed = 500u;
        const auto fills = recordFills ([&] (juce::Graphics& g) {
            // The state refers to the caller's seed and does not copy it, which is how the advance
            // can be read from the variable afterwards.
            ChalkSegmentState state { seed, chalk.withAlpha (0.5f), 1.5f };
            drawChalkSegment (g, { 0, 50 }, { row.length, 50 }, state);
        });

        ASSERT_EQ (fills.size(), row.pieces) << "length " << row.length;
        // A segment moves the seed on by 97 however many pieces it has, so the seed of the next
        // segment does not depend on this one's length.
        EXPECT_EQ (seed, 597u) << "length " << row.length;

        for (const auto& f : fills)
        {
            EXPECT_TRUE (f.hasRgbOf (chalk));
            // 128 times 0.72 to 1
            EXPECT_GE (f.colour().getAlpha(), 92) << "length " << row.length;
            EXPECT_LE (f.colour().getAlpha(), 128) << "length " << row.length;
            // (a piece at an end can shrink to nothing when both its ends are clamped there)
            if (f.bounds.getWidth() > 0.0f)
            {
                EXPECT_NEAR (f.bounds.getHeight(), 1.5f, 0.01f) << "length " << row.length;
            }
        }
    }
}

TEST (ChalkStrokes, PiecesStayWithinTheSegmentEnds)
{
    // A single-piece segment's ends move by up to 9 % of its length, but never past its ends.
    for (juce::uint32 seed = 0; seed < 40; ++seed)
    {
        // Start seeds lie 1000 apart, well beyond the 97 that one segment uses up.
        juce::uint32 counter = seed * 1000u;
        const auto fills = recordFills ([&] (juce::Graphics& g) {
            ChalkSegmentState state { counter, chalk, 1.0f };
            drawChalkSegment (g, { 20, 50 }, { 26, 50 }, state);
        });

        // 6 divided by 3.2 is 1.875, so this is one piece and both of its ends are ends of the
        // segment.
        ASSERT_EQ (fills.size(), 1u);
        EXPECT_GE (fills[0].bounds.getX(), 20.0f - 1.0e-4f) << "seed " << seed;
        EXPECT_LE (fills[0].bounds.getRight(), 26.0f + 1.0e-4f) << "seed " << seed;
        // 9 % of 6 is 0.54, so the piece starts between 20 and 20.54 and ends between 25.46 and
        // 26. The clamp holds the outer side, the size of the shift the inner one.
        EXPECT_LE (fills[0].bounds.getX(), 20.0f + 0.09f * 6.0f + 1.0e-4f) << "seed " << seed;
        EXPECT_GE (fills[0].bounds.getRight(), 26.0f - 0.09f * 6.0f - 1.0e-4f) << "seed " << seed;
    }
}

TEST (ChalkStrokes, TinySegmentsDrawNothingAndLeaveTheSeedForTheNext)
{
    // The two extra steps are 0.0005 long and lead back to (60, 40), so the last segment starts at
    // the same point in both paths. The pixels can match only if the tiny steps also leave the
    // seed alone.
    juce::Path withTiny, without;
    withTiny.startNewSubPath (10, 10);
    withTiny.lineTo (60, 40);
    withTiny.lineTo (60.0005f, 40);
    withTiny.lineTo (60, 40);
    withTiny.lineTo (150, 40);
    without.startNewSubPath (10, 10);
    without.lineTo (60, 40);
    without.lineTo (150, 40);

    const auto a = renderImage ([&] (juce::Graphics& g) { drawChalkStroke (g, withTiny, chalk, 2.0f, 9u, true); });
    const auto b = renderImage ([&] (juce::Graphics& g) { drawChalkStroke (g, without, chalk, 2.0f, 9u, true); });
    EXPECT_TRUE (sameImages (a, b));

    // A NaN or infinite end gives a length that is not finite, from which no number of pieces can
    // be worked out. Such a segment is handled like one that is too short.
    const struct { const char* name; juce::Point<float> end; } table[] = {
        { "shorter than 0.001", { 10.0005f, 10.0f } },
        { "zero length", { 10.0f, 10.0f } },
        { "NaN end", { std::numeric_limits<float>::quiet_NaN(), 10.0f } },
        { "infinite end", { std::numeric_limits<float>::infinity(), 10.0f } },
    };

    for (const auto& row : table)
    {
        juce::uint32 seed = 1234u;
        const auto fills = recordFills ([&] (juce::Graphics& g) {
            ChalkSegmentState state { seed, chalk, 1.0f };
            drawChalkSegment (g, { 10, 10 }, row.end, state);
        });
        EXPECT_TRUE (fills.empty()) << row.name;
        // A drawn segment would have moved the seed on by 97.
        EXPECT_EQ (seed, 1234u) << row.name;
    }
}

TEST (ChalkStrokes, ClosedPathsReturnToTheirStartAndCurvesGoStraightToTheirEnds)
{
    juce::Path p;
    p.startNewSubPath (10, 10);
    p.lineTo (100, 10);
    p.quadraticTo (150, 60, 100, 100); // drawn straight to (100, 100)
    p.closeSubPath();                  // back to (10, 10)

    // The three segments give 28, 28 and 39 pieces, 95 in all. The last 39 come from closing the
    // path.
    const auto fills = recordFills ([&] (juce::Graphics& g) { drawChalkStroke (g, p, chalk, 1.0f, 3u, true); });

    juce::Rectangle<float> covered;
    for (const auto& f : fills)
        covered = covered.isEmpty() ? f.bounds : covered.getUnion (f.bounds);

    // Halfway along, the real curve would reach x 125, so a right edge below 102 shows that it is
    // replaced by its chord. The rest of the margin is for half the thickness of the line.
    EXPECT_LT (covered.getRight(), 102.0f); // the control point at x 150 is never reached
    EXPECT_NEAR (covered.getX(), 10.0f, 1.0f);
    EXPECT_NEAR (covered.getBottom(), 100.0f, 1.0f);

    // 90 + 90 + about 127 units of segments: one piece per 3.2 units each.
    EXPECT_EQ (fills.size(), (size_t) (28 + 28 + (int) (std::hypot (90.0f, 90.0f) / 3.2f)));
}

TEST (ChalkStrokes, EmptyPathAndEqualArcAnglesDrawNothing)
{
    // The halo is switched on here, so this also shows that an empty path gets no halo strokes.
    EXPECT_TRUE (recordFills ([] (juce::Graphics& g) { drawChalkStroke (g, {}, chalk, 2.0f, 1u, false); }).empty());
    EXPECT_TRUE (recordFills ([] (juce::Graphics& g) { drawChalkArc (g, { 50, 50 }, 30, 1.0f, 1.0f, chalk, 2.0f, 1u); }).empty());
    // A sweep of 0.00005 counts as none, so angles that differ just by rounding do not leave a
    // speck.
    EXPECT_TRUE (recordFills ([] (juce::Graphics& g) { drawChalkArc (g, { 50, 50 }, 30, 1.0f, 1.00005f, chalk, 2.0f, 1u); }).empty());
    EXPECT_FALSE (recordFills ([] (juce::Graphics& g) { drawChalkArc (g, { 50, 50 }, 30, 1.0f, 1.5f, chalk, 2.0f, 1u); }).empty());
}

TEST (ChalkStrokes, ArcRunsClockwiseFromTwelveOClock)
{
    // A quarter arc from 12 to 3 o'clock covers the upper-right quadrant only.
    const auto fills = recordFills ([] (juce::Graphics& g) {
        // With a radius of 50 the arc leads from (100, 50) to (150, 100).
        drawChalkArc (g, { 100, 100 }, 50, 0.0f, juce::MathConstants<float>::halfPi, chalk, 1.0f, 7u);
    });

    ASSERT_FALSE (fills.empty());
    for (const auto& f : fills)
    {
        // A piece fails if it lies wholly left of the centre or wholly below it. One unit of slack
        // allows for the thickness and for pieces that touch the axes.
        EXPECT_GE (f.bounds.getRight(), 99.0f);
        EXPECT_LE (f.bounds.getY(), 101.0f);
    }
}

//==============================================================================
// Input that would ask for unbounded work is guarded and capped, so every call ends quickly.
TEST (ChalkStrokes, HostileInputTerminatesWithBoundedWork)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();

    // The step of 1.0e-40 is the awkward one: it is positive, so a test of the sign lets it
    // through, yet 100 divided by it is too large for a float.
    const struct { const char* name; float step; float length; } lineTable[] = {
        { "zero step", 0.0f, 100.0f },        { "negative step", -3.0f, 100.0f },
        { "NaN step", nan, 100.0f },          { "infinite step", inf, 100.0f },
        { "denormal step", 1.0e-40f, 100.0f }, { "huge length", 1.0f, 1.0e9f },
    };

    for (const auto& row : lineTable)
    {
        const auto pts = pointsOf (makeWobblyLine ({ 0, 0 }, { row.length, 0 }, 1u, 1.0f, row.step));
        // Capped or not, a line keeps at least its two ends and still arrives exactly at the given
        // one. The cap counts pieces, hence one point more.
        EXPECT_GE (pts.size(), 2u) << row.name;
        EXPECT_LE (pts.size(), (size_t) maxWobblyLinePieces + 1) << row.name;
        EXPECT_EQ (pts.back(), juce::Point<float> (row.length, 0)) << row.name;
    }

    // Not positive means one straight piece.
    EXPECT_EQ (pointsOf (makeWobblyLine ({ 0, 0 }, { 100, 0 }, 1u, 1.0f, 0.0f)).size(), 2u);
    EXPECT_EQ (pointsOf (makeWobblyLine ({ 0, 0 }, { 100, 0 }, 1u, 1.0f, -5.0f)).size(), 2u);

    // At 3.2 units per piece this line would need about 31 million pieces. The equality shows that
    // the cap is what ends it.
    const auto longLine = recordFills ([] (juce::Graphics& g) { drawChalkLine (g, { 0, 10 }, { 1.0e8f, 10 }, chalk, 1.0f, 1u); }, 32, 32);
    EXPECT_EQ (longLine.size(), (size_t) maxChalkPiecesPerSegment);

    // One full turn serves as the measure. A sweep of 1.0e9 radians, about 159 million turns
    // either way, has to come down to the same number of pieces.
    const auto fullTurn = recordFills ([] (juce::Graphics& g) {
        drawChalkArc (g, { 16, 16 }, 10, 0.0f, juce::MathConstants<float>::twoPi, chalk, 1.0f, 1u); }, 32, 32);
    const auto manyTurns = recordFills ([] (juce::Graphics& g) { drawChalkArc (g, { 16, 16 }, 10, 0.0f, 1.0e9f, chalk, 1.0f, 1u); }, 32, 32);
    const auto manyTurnsBack = recordFills ([] (juce::Graphics& g) { drawChalkArc (g, { 16, 16 }, 10, 0.0f, -1.0e9f, chalk, 1.0f, 1u); }, 32, 32);
    EXPECT_EQ (manyTurns.size(), fullTurn.size());
    EXPECT_EQ (manyTurnsBack.size(), fullTurn.size());
    EXPECT_TRUE (recordFills ([&] (juce::Graphics& g) { drawChalkArc (g, { 16, 16 }, 10, 0.0f, nan, chalk, 1.0f, 1u); }).empty());

    // The number of points must not grow with the size that is asked for. An area containing a NaN
    // gives an empty path, so no NaN point reaches a renderer.
    const auto hugeRect = pointsOf (makeWobblyRoundedRect ({ 0, 0, 1.0e9f, 1.0e9f }, 1u, 1.0f, 1.0e9f));
    EXPECT_LE (hugeRect.size(), 4000u);
    EXPECT_TRUE (makeWobblyRoundedRect ({ 0, 0, nan, 10 }, 1u, 1.0f, 5.0f).isEmpty());
    // One NaN point suppresses the whole drawing, the two halo strokes included.
    EXPECT_TRUE (recordFills ([&] (juce::Graphics& g) {
        juce::Path p;
        p.startNewSubPath (0, 0);
        p.lineTo (nan, 5);
        drawChalkStroke (g, p, chalk, 2.0f, 1u, false);
    }).empty());
}

//==============================================================================
// A piece drawn under a clip narrowed to itself lands on the same pixels as the framework's own
// line under the whole clip, at window scale 1 and scaled, short or long, across the clip edge.
TEST (ChalkStrokes, ShortLineDrawsTheFrameworksLinePixelForPixel)
{
    const struct { const char* name; juce::Line<float> line; float thickness, scale; } table[] = {
        { "short piece", { 20.3f, 40.7f, 23.4f, 41.1f }, 1.2f, 1.0f },
        { "thick diagonal", { 10.0f, 10.0f, 150.0f, 380.0f }, 2.6f, 1.0f },
        { "tall vertical", { 100.5f, 5.0f, 100.5f, 395.0f }, 1.0f, 1.0f },
        { "scaled piece", { 33.1f, 70.2f, 36.0f, 69.4f }, 1.8f, 1.6f },
        { "scaled diagonal", { 5.0f, 300.0f, 180.0f, 20.0f }, 2.0f, 1.25f },
        { "over the clip edge", { -3.0f, 50.0f, 8.0f, -4.0f }, 2.4f, 1.0f },
        { "hairline", { 60.0f, 60.0f, 61.0f, 60.2f }, 0.3f, 1.0f },
    };

    for (const auto& row : table)
    {
        // Both renderings use the same context, scale and colour and differ in the drawing call
        // alone, so a difference in pixels can come from nothing else.
        const auto draw = [&row] (bool narrowed)
        {
            return renderImage ([&] (juce::Graphics& g)
            {
                g.addTransform (juce::AffineTransform::scale (row.scale));
                // The colour is translucent, so a pixel painted twice or with other coverage comes
                // out different. Opaque chalk would hide a double painting.
                g.setColour (juce::Colour (0xb0f0ede0u));
                if (narrowed)
                    drawShortLine (g, row.line, row.thickness);
                else
                    g.drawLine (row.line, row.thickness);
            }, 320, 700);
        };
        const auto narrowed = draw (true);
        EXPECT_TRUE (sameImages (narrowed, draw (false))) << row.name;
        // A narrowed clip that cut the line away entirely would show here.
        EXPECT_GT (kelvane::test::countNonTransparentPixels (narrowed), 0) << row.name;
    }
}

} // namespace
