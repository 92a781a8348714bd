#include "ui/board/EqDisplay.h"

#include "processor/QuorvinaQAudioProcessor.h"

namespace kelvane::ui
{
void EqDisplay::clearMemo (int band)
{
    if (band < 0 || band >= numBands)
        return;
    auto& state = processor.apvts.state;
    const auto key = memoKey (band);
    if (state.getProperty (key).toString().isEmpty())
        return;
    // Inside whatever transaction the caller opened, so undoing a removal brings the memo back.
    state.setProperty (key, juce::String(), &processor.undoManager);
}

void EqDisplay::startEraser()
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;
    // The picture of the board as it is now; the callers change the board only after this.
    eraserSnapshot = createComponentSnapshot (getLocalBounds(), true, 1.0f);
    eraserProgress = 0.0f;
}
} // namespace kelvane::ui
