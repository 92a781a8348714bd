#include "ui/chalk/ChalkPaths.h"

#include "ui/chalk/ChalkSeeds.h"

#include <cmath>

namespace kelvane::ui
{

juce::Path makeWobblyCircle (juce::Point<float> centre, float radius, juce::uint32 seed, float jitter)
{
    juce::Path p;

    for (int i = 0; i <= 28; ++i)
    {
        const auto angle = juce::MathConstants<float>::twoPi * (float) i / 28.0f;
        const auto r = radius + chalkJitter (seed + 71u * (juce::uint32) i, jitter);
        const juce::Point<float> point (centre.x + std::cos (angle) * r, centre.y + std::sin (angle) * r);

        if (i == 0)
            p.startNewSubPath (point);
        else
            p.lineTo (point);
    }

    p.closeSubPath();
    return p;
}

juce::Path makeWobblyLine (juce::Point<float> from, juce::Point<float> to, juce::uint32 seed,
                           float jitter, float step)
{
    const auto delta = to - from;
    const auto length = delta.getDistanceFromOrigin();

    // A non-positive (or non-finite) step or length would ask for an unbounded number of
    // pieces; such a line is drawn as one piece, and very long ones are capped.
    int n = 1;
    if (step > 0.0f && std::isfinite (step) && std::isfinite (length))
        n = (int) juce::jlimit (1.0, (double) maxWobblyLinePieces, std::floor ((double) length / (double) step));

    const auto normal = length > 0.001f ? juce::Point<float> (-delta.y / length, delta.x / length)
                                        : juce::Point<float>();

    juce::Path p;
    p.startNewSubPath (from);

    for (int i = 1; i <= n; ++i)
    {
        const auto t = (float) i / (float) n;
        const auto offset = i < n ? chalkJitter (seed + 71u * (juce::uint32) i, jitter) : 0.0f;
        p.lineTo (i < n ? from + delta * t + normal * offset : to);
    }

    return p;
}

juce::Path makeWobblyRoundedRect (juce::Rectangle<float> area, juce::uint32 seed, float jitter, float cornerSize)
{
    if (! (std::isfinite (area.getX()) && std::isfinite (area.getY())
           && std::isfinite (area.getWidth()) && std::isfinite (area.getHeight())
           && std::isfinite (cornerSize)))
        return {};

    // Flattening a corner costs about the square root of its radius in chords; no chalk frame
    // needs a corner anywhere near this cap, so it only bounds the cost of absurd input.
    juce::Path rounded;
    rounded.addRoundedRectangle (area, juce::jlimit (0.0f, 4096.0f, cornerSize));

    juce::Path p;
    juce::PathFlatteningIterator it (rounded, juce::AffineTransform(), 7.0f);

    for (juce::uint32 k = 0; it.next(); ++k)
    {
        const juce::Point<float> point (it.x2 + chalkJitter (seed + 71u * k, jitter),
                                        it.y2 + chalkJitter (seed + 137u * k, jitter));
        if (k == 0)
            p.startNewSubPath (point);
        else
            p.lineTo (point);
    }

    if (! p.isEmpty())
        p.closeSubPath(); // closeSubPath does nothing when the path already ends with a close

    return p;
}

} // namespace kelvane::ui
