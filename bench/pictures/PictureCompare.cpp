// Compares the PNG pictures of two folders file by file, as a person checks that a change to the
// drawing code left the pictures alone:
//   kelvane_picture_compare BEFORE_DIR AFTER_DIR [levels]
//   kelvane_picture_compare --detail IN.png X Y W H ZOOM OUT.png   (a part, enlarged, to look at)
// For every PNG in BEFORE_DIR that AFTER_DIR also holds it prints the largest difference of any
// colour channel, how many pixels differ by more than `levels` (default 2), how many of those
// have no such neighbour (isolated), how many differ by more than 16, and the bounding box of the
// differing pixels. Exit status 1 when a picture is missing or of another size.

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
int channelDifference (juce::Colour a, juce::Colour b)
{
    return juce::jmax (std::abs ((int) a.getRed() - (int) b.getRed()), std::abs ((int) a.getGreen() - (int) b.getGreen()),
                       std::abs ((int) a.getBlue() - (int) b.getBlue()), std::abs ((int) a.getAlpha() - (int) b.getAlpha()));
}

struct Difference
{
    int largest = 0, over = 0, isolated = 0, large = 0;
    juce::Rectangle<int> bounds;
};

Difference compare (const juce::Image& a, const juce::Image& b, int levels)
{
    const int w = a.getWidth(), h = a.getHeight();
    std::vector<int> d ((size_t) (w * h));
    Difference result;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const int v = channelDifference (a.getPixelAt (x, y), b.getPixelAt (x, y));
            d[(size_t) (y * w + x)] = v;
            result.largest = juce::jmax (result.largest, v);
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            if (d[(size_t) (y * w + x)] <= levels)
                continue;
            ++result.over;
            result.large += d[(size_t) (y * w + x)] > 16 ? 1 : 0;
            const juce::Rectangle<int> pixel (x, y, 1, 1);
            result.bounds = result.bounds.isEmpty() ? pixel : result.bounds.getUnion (pixel);
            bool neighbour = false;
            for (int dy = -1; dy <= 1 && ! neighbour; ++dy)
                for (int dx = -1; dx <= 1 && ! neighbour; ++dx)
                    if ((dx != 0 || dy != 0) && x + dx >= 0 && x + dx < w && y + dy >= 0 && y + dy < h)
                        neighbour = d[(size_t) ((y + dy) * w + x + dx)] > levels;
            result.isolated += neighbour ? 0 : 1;
        }
    return result;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc == 9 && juce::String (argv[1]) == "--detail")
    {
        juce::ScopedJuceInitialiser_GUI juce;
        const auto in = juce::ImageFileFormat::loadFrom (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));
        const juce::Rectangle<int> area (std::atoi (argv[3]), std::atoi (argv[4]), std::atoi (argv[5]), std::atoi (argv[6]));
        const int zoom = juce::jmax (1, std::atoi (argv[7]));
        if (! in.isValid() || area.isEmpty())
            return 1;
        juce::Image out (juce::Image::RGB, area.getWidth() * zoom, area.getHeight() * zoom, true);
        {
            juce::Graphics g (out);
            g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
            g.drawImageTransformed (in.getClippedImage (area), juce::AffineTransform::scale ((float) zoom));
        }
        juce::File target (juce::File::getCurrentWorkingDirectory().getChildFile (argv[8]));
        target.deleteFile();
        juce::FileOutputStream stream (target);
        return stream.openedOk() && juce::PNGImageFormat().writeImageToStream (out, stream) ? 0 : 1;
    }
    if (argc < 3)
    {
        std::fprintf (stderr, "usage: kelvane_picture_compare BEFORE_DIR AFTER_DIR [levels]\n");
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI juce;
    const juce::File before (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const juce::File after (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));
    const int levels = argc > 3 ? std::atoi (argv[3]) : 2;

    std::printf ("%-40s %7s %9s %9s %9s  %s\n", "picture", "largest", "over", "isolated", "over 16", "where");
    int status = 0;
    auto files = before.findChildFiles (juce::File::findFiles, false, "*.png");
    files.sort();
    for (const auto& file : files)
    {
        const auto other = after.getChildFile (file.getFileName());
        const auto a = juce::ImageFileFormat::loadFrom (file);
        const auto b = juce::ImageFileFormat::loadFrom (other);
        if (! b.isValid() || a.getBounds() != b.getBounds())
        {
            std::printf ("%-40s missing or of another size\n", file.getFileName().toRawUTF8());
            status = 1;
            continue;
        }
        const auto d = compare (a, b, levels);
        std::printf ("%-40s %7d %9d %9d %9d  %s\n", file.getFileName().toRawUTF8(), d.largest, d.over, d.isolated, d.large,
                     d.bounds.isEmpty() ? "-" : d.bounds.toString().toRawUTF8());
    }
    return status;
}
