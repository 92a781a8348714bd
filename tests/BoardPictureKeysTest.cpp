// The keys of the board's kept pictures: a picture is made again exactly when something drawn
// into it changed, so a picture kept across a change shows what a board opened on the new state
// shows.

#include "BoardTestSupport.h"

#include "processor/DoodleText.h"

#include <cmath>
#include <vector>

namespace
{
namespace Ids = ParameterIds;

class BoardPictureKeysTest : public kelvane::test::BoardTest
{
protected:
    // The board painted at a device pixel scale, into an image of its device pixels.
    juce::Image paintAtScale (float scale)
    {
        const auto size = juce::Rectangle<float> ((float) board->getWidth(), (float) board->getHeight())
                              .transformedBy (juce::AffineTransform::scale (scale))
                              .getSmallestIntegerContainer();
        juce::Image image (juce::Image::ARGB, juce::jmax (1, size.getWidth()), juce::jmax (1, size.getHeight()), true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        board->paint (g);
        return image;
    }

    // Two strokes across the board, in the processor's doodle text.
    void storeDoodles()
    {
        std::vector<DoodleStroke> strokes (2);
        strokes[0].seed = 11;
        strokes[1].seed = 12;
        for (int i = 0; i <= 20; ++i)
        {
            const float t = (float) i / 20.0f;
            strokes[0].points.push_back ({ t, 0.3f + 0.2f * std::sin (6.0f * t) });
            strokes[1].points.push_back ({ 1.0f - t, 0.7f - 0.1f * t });
        }
        processor->setDoodleData (encodeDoodles (strokes));
    }
};

} // namespace

// The output-limit hatch of linear phase stands at the host's Nyquist frequency: two rates whose
// limits round to one pixel column still draw the hatch and its line a fraction of a pixel apart.
TEST_F (BoardPictureKeysTest, TheGridOverlayFollowsTheExactOutputLimit)
{
    setParameter (Ids::phaseMode, 1.0f);
    processor->currentSampleRate = 44100.0;
    (void) paintBoard();
    processor->currentSampleRate = 44000.0;
    const auto kept = paintBoard();

    openBoard();
    EXPECT_TRUE (kelvane::test::sameImages (kept, paintBoard()));
}

// Below one device pixel per unit two board widths can cover the same pixels; the doodles stand
// at fractions of the width, so a board one unit wider draws them elsewhere all the same.
TEST_F (BoardPictureKeysTest, TheDoodleLayerFollowsTheBoardSizeAtEveryScale)
{
    storeDoodles();
    openBoard (1303, boardHeight);
    board->setDoodleMode (true);
    (void) paintAtScale (0.75f);
    board->setBounds (0, 0, 1304, boardHeight);
    const auto kept = paintAtScale (0.75f);

    openBoard (1304, boardHeight);
    board->setDoodleMode (true);
    EXPECT_TRUE (kelvane::test::sameImages (kept, paintAtScale (0.75f)));
}
