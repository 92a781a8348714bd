// The keys of the board's kept pictures: a picture is made again exactly when something drawn
// into it changed, so a picture kept across a change shows what a board opened on the new state
// shows.

#include "BoardTestSupport.h"

namespace
{
namespace Ids = ParameterIds;

using BoardPictureKeysTest = kelvane::test::BoardTest;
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
