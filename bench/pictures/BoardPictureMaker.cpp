// Draws the four chalk pictures of the response board with the project's own chalk kit and
// writes them as 2048 x 2048 PNG files into the folder given as the only argument:
//   kelvane_picture_maker resources/pictures
// The files are committed; the build embeds them (cmake/Resources.cmake). Run it again only to
// change the art.

#include "ui/chalk/ChalkFonts.h"
#include "ui/chalk/ChalkMarks.h"
#include "ui/chalk/ChalkPaths.h"
#include "ui/chalk/ChalkStrokes.h"
#include "ui/chalk/Palette.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <functional>

namespace
{
using namespace kelvane::ui;

constexpr int pictureSize = 2048;
constexpr float designSize = 256.0f;   // every picture is drawn in 256 x 256 units

const juce::Colour white = Palette::chalkWhite;
const juce::Colour yellow (0xffe8d06bu);

void line (juce::Graphics& g, juce::Point<float> a, juce::Point<float> b, juce::uint32 seed, float thickness,
           juce::Colour colour = white)
{
    drawChalkStroke (g, makeWobblyLine (a, b, seed, 1.2f, 10.0f), colour, thickness, seed + 1u, true);
}

juce::Path arc (juce::Point<float> centre, float radius, float from, float to)
{
    juce::Path p;
    const int steps = 24;
    for (int i = 0; i <= steps; ++i)
    {
        const float a = from + (to - from) * (float) i / (float) steps;
        const juce::Point<float> pt (centre.x + radius * std::sin (a), centre.y - radius * std::cos (a));
        if (i == 0)
            p.startNewSubPath (pt);
        else
            p.lineTo (pt);
    }
    return p;
}

// Text as chalk: a faint fill of the letters and a chalk stroke along their outlines.
void chalkText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, float height, juce::uint32 seed,
                juce::Colour colour = white)
{
    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (handFont (height), text, box.getX(), box.getY(), box.getWidth(), box.getHeight(),
                          juce::Justification::centred, 1);
    juce::Path outline;
    glyphs.createPath (outline);
    g.setColour (colour.withAlpha (0.75f));
    g.fillPath (outline);
    // Curves of the glyphs are flattened so the chalk follows them closely.
    juce::Path flat;
    juce::PathFlatteningIterator it (outline, {}, 0.3f);
    bool start = true;
    while (it.next())
    {
        if (start || it.subPathIndex == 0)
            flat.startNewSubPath (it.x1, it.y1);
        flat.lineTo (it.x2, it.y2);
        start = it.closesSubPath;
    }
    drawChalkStroke (g, flat, colour, 1.1f, seed, true);
}

void wordmark (juce::Graphics& g)
{
    chalkText (g, "Quorvina", { 16.0f, 86.0f, 224.0f, 70.0f }, 58.0f, 101u);
    drawChalkStroke (g, makeWobblyLine ({ 30.0f, 162.0f }, { 226.0f, 154.0f }, 211u, 1.5f, 12.0f), white, 3.0f, 212u, true);
    line (g, { 60.0f, 172.0f }, { 196.0f, 168.0f }, 221u, 1.6f);
    drawChalkCircle (g, { 226.0f, 92.0f }, 7.0f, yellow, 2.0f, 231u, 1.0f, true);
    drawChalkDust (g, { 200.0f, 165.0f }, 18.0f, 30, white, 241u, 0.6f);
}

void umbrella (juce::Graphics& g)
{
    // The shared umbrella: a roof, a heart on its tip, the handle down the middle, and room on
    // either side of the handle for the A and B the board writes there.
    line (g, { 128.0f, 24.0f }, { 28.0f, 118.0f }, 301u, 3.4f);
    line (g, { 128.0f, 24.0f }, { 228.0f, 118.0f }, 311u, 3.4f);
    drawChalkStroke (g, arc ({ 53.0f, 118.0f }, 25.0f, -juce::MathConstants<float>::halfPi, juce::MathConstants<float>::halfPi),
                     white, 2.4f, 321u, true);
    drawChalkStroke (g, arc ({ 103.0f, 118.0f }, 25.0f, -juce::MathConstants<float>::halfPi, juce::MathConstants<float>::halfPi),
                     white, 2.4f, 331u, true);
    drawChalkStroke (g, arc ({ 153.0f, 118.0f }, 25.0f, -juce::MathConstants<float>::halfPi, juce::MathConstants<float>::halfPi),
                     white, 2.4f, 341u, true);
    drawChalkStroke (g, arc ({ 203.0f, 118.0f }, 25.0f, -juce::MathConstants<float>::halfPi, juce::MathConstants<float>::halfPi),
                     white, 2.4f, 351u, true);
    line (g, { 128.0f, 24.0f }, { 128.0f, 238.0f }, 361u, 3.0f);
    drawChalkStroke (g, arc ({ 118.0f, 238.0f }, 10.0f, juce::MathConstants<float>::halfPi, juce::MathConstants<float>::pi * 1.5f),
                     white, 3.0f, 371u, true);
    juce::Path heart;
    heart.startNewSubPath (128.0f, 22.0f);
    heart.cubicTo (112.0f, 8.0f, 116.0f, -6.0f, 128.0f, 4.0f);
    heart.cubicTo (140.0f, -6.0f, 144.0f, 8.0f, 128.0f, 22.0f);
    juce::Path flatHeart;
    juce::PathFlatteningIterator it (heart, juce::AffineTransform::translation (0.0f, 2.0f), 0.3f);
    flatHeart.startNewSubPath (128.0f, 24.0f);
    while (it.next())
        flatHeart.lineTo (it.x2, it.y2);
    drawChalkStroke (g, flatHeart, Palette::chalkRed, 2.4f, 381u, true);
    drawChalkDust (g, { 128.0f, 230.0f }, 20.0f, 24, white, 391u, 0.5f);
}

void face (juce::Graphics& g)
{
    drawChalkCircle (g, { 128.0f, 134.0f }, 92.0f, white, 3.4f, 401u, 3.0f, true);
    drawChalkCircle (g, { 96.0f, 116.0f }, 9.0f, white, 3.0f, 411u, 1.0f, true);
    drawChalkCircle (g, { 160.0f, 116.0f }, 9.0f, white, 3.0f, 421u, 1.0f, true);
    drawChalkCircle (g, { 98.0f, 118.0f }, 3.0f, white, 3.0f, 425u, 0.5f, true);
    drawChalkCircle (g, { 162.0f, 118.0f }, 3.0f, white, 3.0f, 426u, 0.5f, true);
    drawChalkStroke (g, arc ({ 128.0f, 146.0f }, 44.0f, juce::MathConstants<float>::pi * 0.62f,
                             juce::MathConstants<float>::pi * 1.38f),
                     white, 3.2f, 431u, true);
    // Hair: three squiggles, and blushing cheeks.
    for (int i = 0; i < 3; ++i)
    {
        const float x = 100.0f + 28.0f * (float) i;
        juce::Path curl;
        curl.startNewSubPath (x, 46.0f);
        curl.lineTo (x - 6.0f, 30.0f);
        curl.lineTo (x + 6.0f, 22.0f);
        curl.lineTo (x + 2.0f, 12.0f);
        drawChalkStroke (g, curl, white, 2.6f, 441u + 7u * (juce::uint32) i, true);
    }
    drawChalkDust (g, { 76.0f, 150.0f }, 12.0f, 40, Palette::chalkRed, 451u, 0.9f);
    drawChalkDust (g, { 180.0f, 150.0f }, 12.0f, 40, Palette::chalkRed, 461u, 0.9f);
}

void dutySign (juce::Graphics& g)
{
    // A sign hanging from a nail: a string, a board reaching the picture's bottom edge, "DUTY"
    // written on it, two name lines, and an empty strip at the bottom left where the board
    // writes the date (units 12..130 across, 240..256 down). The board's box for the sign reaches
    // 12 px past its right edge, so the right tenth of the picture stays empty.
    drawChalkCircle (g, { 116.0f, 8.0f }, 4.0f, white, 2.4f, 501u, 0.5f, true);
    line (g, { 116.0f, 10.0f }, { 36.0f, 44.0f }, 511u, 2.0f);
    line (g, { 116.0f, 10.0f }, { 196.0f, 44.0f }, 521u, 2.0f);
    // The frame stays open at the bottom left, where the date takes its place.
    line (g, { 6.0f, 42.0f }, { 226.0f, 42.0f }, 531u, 3.4f);
    line (g, { 226.0f, 42.0f }, { 226.0f, 254.0f }, 533u, 3.4f);
    line (g, { 226.0f, 254.0f }, { 146.0f, 254.0f }, 535u, 3.4f);
    line (g, { 6.0f, 42.0f }, { 6.0f, 232.0f }, 537u, 3.4f);
    chalkText (g, "DUTY", { 24.0f, 54.0f, 184.0f, 58.0f }, 50.0f, 541u, yellow);
    line (g, { 24.0f, 140.0f }, { 208.0f, 140.0f }, 551u, 1.8f);
    line (g, { 24.0f, 186.0f }, { 208.0f, 186.0f }, 561u, 1.8f);
    drawChalkDust (g, { 184.0f, 230.0f }, 16.0f, 24, white, 571u, 0.5f);
}

bool writePicture (const juce::File& folder, const char* name, const std::function<void (juce::Graphics&)>& draw)
{
    juce::Image image (juce::Image::ARGB, pictureSize, pictureSize, true);
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale ((float) pictureSize / designSize));
        draw (g);
    }
    auto file = folder.getChildFile (name);
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    const bool ok = out.openedOk() && png.writeImageToStream (image, out);
    std::printf ("%s %s\n", ok ? "wrote" : "FAILED", file.getFullPathName().toRawUTF8());
    return ok;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::printf ("usage: kelvane_picture_maker <output folder>\n");
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI juce;
    ++fontUserCount;
    const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    folder.createDirectory();
    bool ok = writePicture (folder, "Quorvina_01.PNG", wordmark);
    ok = writePicture (folder, "aiaigasa.PNG", umbrella) && ok;
    ok = writePicture (folder, "rakugaki.PNG", face) && ok;
    ok = writePicture (folder, "nicchoku.PNG", dutySign) && ok;
    releaseSharedFonts();
    return ok ? 0 : 1;
}
