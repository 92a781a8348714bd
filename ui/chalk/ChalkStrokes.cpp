#include "ui/chalk/ChalkStrokes.h"

#include "ui/chalk/ChalkPaths.h"
#include "ui/chalk/ChalkRaster.h"
#include "ui/chalk/ChalkSeeds.h"

#include <cmath>
#include <optional>

namespace kelvane::ui
{

namespace
{
    bool hasOnlyFinitePoints (const juce::Path& path)
    {
        juce::Path::Iterator it (path);

        while (it.next())
            if (! (std::isfinite (it.x1) && std::isfinite (it.y1) && std::isfinite (it.x2)
                   && std::isfinite (it.y2) && std::isfinite (it.x3) && std::isfinite (it.y3)))
                return false;

        return true;
    }

} // namespace

namespace
{
    // The whole-pixel area a shape reaching `reach` beyond `bounds` can touch, with a margin that
    // also covers the rounding of the clip under a scaled context; nothing for a non-finite or
    // absurd area.
    std::optional<juce::Rectangle<int>> footprintArea (juce::Rectangle<float> bounds, float reach)
    {
        const auto area = bounds.expanded (reach + 2.0f);
        if (std::isfinite (area.getX()) && std::isfinite (area.getY()) && std::isfinite (area.getRight())
            && std::isfinite (area.getBottom()) && std::abs (area.getX()) < 1.0e8f && std::abs (area.getY()) < 1.0e8f
            && std::abs (area.getRight()) < 1.0e8f && std::abs (area.getBottom()) < 1.0e8f)
            return area.getSmallestIntegerContainer();
        return std::nullopt;
    }
} // namespace

void narrowClipToFootprint (juce::Graphics& g, juce::Rectangle<float> bounds, float reach)
{
    if (const auto area = footprintArea (bounds, reach))
        g.reduceClipRegion (*area);
}

void drawShortLine (juce::Graphics& g, juce::Line<float> line, float thickness)
{
    // Handed to the renderer as Graphics::drawLine does, but also when the narrowed clip is
    // empty, so the renderer sees every piece a stroke is made of.
    juce::Path p;
    p.addLineSegment (line, thickness);

    // Under a clip hardly taller than the piece (a cell's hover repaint) narrowing costs more
    // than it saves; outside the clip the renderer drops the piece at once.
    const auto area = footprintArea ({ line.getStart(), line.getEnd() }, 0.5f * std::abs (thickness));
    if (area && g.clipRegionIntersects (*area) && g.getClipBounds().getHeight() > 2 * area->getHeight() + 24)
    {
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (*area);
        g.getInternalContext().fillPath (p, {});
    }
    else
    {
        g.getInternalContext().fillPath (p, {});
    }
}

namespace
{
    // The pieces of one segment: n = floor (length / 3.2) of them (1 to maxChalkPiecesPerSegment),
    // each stretched or shrunk at both ends by up to 9 % of a piece and given its own brightness.
    // Calls piece (line, colour) for each; false (and no call) for a segment too short or not finite.
    template <typename Piece>
    bool forEachChalkPiece (juce::Point<float> a, juce::Point<float> b, const ChalkSegmentState& state, Piece&& piece)
    {
        const auto delta = b - a;
        const auto length = delta.getDistanceFromOrigin();

        if (! (length >= 0.001f) || ! std::isfinite (length))
            return false;

        const auto n = (int) juce::jlimit (1.0, (double) maxChalkPiecesPerSegment, std::floor ((double) length / 3.2));
        const auto s = state.seed;

        for (int i = 0; i < n; ++i)
        {
            const auto ui = (juce::uint32) i;
            const auto t0 = juce::jlimit (0.0f, 1.0f, (float) i / (float) n - 0.18f * (hash01 (s + 13u * ui) - 0.5f));
            const auto t1 = juce::jlimit (0.0f, 1.0f, (float) (i + 1) / (float) n + 0.18f * (hash01 (s + 7u + 29u * ui) - 0.5f));
            piece (juce::Line<float> (a + delta * t0, a + delta * t1),
                   state.colour.withMultipliedAlpha (0.72f + 0.28f * hash01 (s + 3u + 53u * ui)));
        }
        return true;
    }

    // The straight segments a stroke is drawn as: curves joined straight to their end points.
    template <typename Segment>
    void forEachChalkSegment (const juce::Path& path, Segment&& segment)
    {
        juce::Point<float> current, subPathStart;
        juce::Path::Iterator it (path);

        while (it.next())
        {
            switch (it.elementType)
            {
                case juce::Path::Iterator::startNewSubPath:
                    current = subPathStart = { it.x1, it.y1 };
                    break;

                case juce::Path::Iterator::lineTo:
                    segment (current, { it.x1, it.y1 });
                    current = { it.x1, it.y1 };
                    break;

                case juce::Path::Iterator::quadraticTo:
                    segment (current, { it.x2, it.y2 });
                    current = { it.x2, it.y2 };
                    break;

                case juce::Path::Iterator::cubicTo:
                    segment (current, { it.x3, it.y3 });
                    current = { it.x3, it.y3 };
                    break;

                case juce::Path::Iterator::closePath:
                    segment (current, subPathStart);
                    current = subPathStart;
                    break;

                default:
                    break;
            }
        }
    }
} // namespace

void drawChalkSegment (juce::Graphics& g, juce::Point<float> a, juce::Point<float> b, ChalkSegmentState& state)
{
    // Every piece is rasterised into a table as tall as the clip: clipped once to the segment's
    // own reach, its pieces draw the same pixels at a fraction of the cost (and drawShortLine then
    // finds no tall clip left to narrow).
    juce::Graphics::ScopedSaveState saved (g);
    narrowClipToFootprint (g, juce::Rectangle<float> (a, b), std::abs (state.thickness));

    const bool drawn = forEachChalkPiece (a, b, state, [&g, &state] (juce::Line<float> piece, juce::Colour colour)
    {
        g.setColour (colour);
        drawShortLine (g, piece, state.thickness);
    });
    if (drawn)
        state.seed += 97u;
}

namespace
{
    // The soft two-layer halo under a stroke's pieces.
    void drawChalkHalo (juce::Graphics& g, const juce::Path& path, juce::Colour colour, float thickness)
    {
        // A path with a non-finite point has no outline to stroke (the framework's bounds skip
        // such points); its segments guard themselves.
        if (! hasOnlyFinitePoints (path))
            return;
        // Clipped to the stroke's own reach, for the same reason as drawShortLine.
        juce::Graphics::ScopedSaveState saved (g);
        narrowClipToFootprint (g, path.getBounds(), 1.3f * std::abs (thickness));
        g.setColour (colour.withAlpha (0.10f));
        g.strokePath (path, juce::PathStrokeType (2.6f * thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.setColour (colour.withAlpha (0.16f));
        g.strokePath (path, juce::PathStrokeType (1.6f * thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
} // namespace

void drawChalkStroke (juce::Graphics& g, const juce::Path& path, juce::Colour colour, float thickness,
                      juce::uint32 seed, bool skipHalo)
{
    if (path.isEmpty())
        return;
    if (! skipHalo)
        drawChalkHalo (g, path, colour, thickness);

    juce::uint32 seedCounter = seed;
    ChalkSegmentState state { seedCounter, colour, thickness };
    forEachChalkSegment (path, [&g, &state] (juce::Point<float> a, juce::Point<float> b) { drawChalkSegment (g, a, b, state); });
}

void drawChalkStroke (juce::Graphics& g, ChalkRaster& raster, const juce::Path& path, juce::Colour colour,
                      float thickness, juce::uint32 seed, bool skipHalo)
{
    if (path.isEmpty())
        return;
    if (! skipHalo)
        drawChalkHalo (g, path, colour, thickness);

    juce::uint32 seedCounter = seed;
    ChalkSegmentState state { seedCounter, colour, thickness };
    forEachChalkSegment (path, [&] (juce::Point<float> a, juce::Point<float> b)
    {
        const bool drawn = forEachChalkPiece (a, b, state, [&] (juce::Line<float> piece, juce::Colour pieceColour)
        {
            if (! raster.fillLine (piece, thickness, pieceColour))
            {
                g.setColour (pieceColour);
                drawShortLine (g, piece, thickness);
            }
        });
        if (drawn)
            state.seed += 97u;
    });
}

void drawChalkLine (juce::Graphics& g, juce::Point<float> from, juce::Point<float> to, juce::Colour colour,
                    float thickness, juce::uint32 seed)
{
    juce::Path p;
    p.startNewSubPath (from);
    p.lineTo (to);
    drawChalkStroke (g, p, colour, thickness, seed, true);
}

void drawChalkCircle (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour,
                      float thickness, juce::uint32 seed, float jitter, bool skipHalo)
{
    drawChalkStroke (g, makeWobblyCircle (centre, radius, seed, jitter), colour, thickness, seed + 5u, skipHalo);
}

void drawChalkArc (juce::Graphics& g, juce::Point<float> centre, float radius, float fromAngle, float toAngle,
                   juce::Colour colour, float thickness, juce::uint32 seed)
{
    if (! (std::isfinite (fromAngle) && std::isfinite (toAngle) && std::isfinite (radius)))
        return;

    auto span = toAngle - fromAngle;

    if (std::abs (span) < 0.0001f)
        return;

    // The arc is built of pieces 0.05 rad apart: an unbounded span would never finish, and
    // more than one turn only draws the same circle again.
    constexpr auto fullTurn = juce::MathConstants<float>::twoPi;
    if (std::abs (span) > fullTurn)
        span = span > 0.0f ? fullTurn : -fullTurn;

    juce::Path p;
    p.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, fromAngle, fromAngle + span, true);
    drawChalkStroke (g, p, colour, thickness, seed, true);
}

} // namespace kelvane::ui
