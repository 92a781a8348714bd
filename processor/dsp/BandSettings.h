#pragma once

// Snapshot of one band's parameters (plus the global proportional-Q switch), as the band engine,
// the kernel jobs and the board read them. Choices are already truncated and clamped; the float
// fields are copied as they are and every user clamps where it uses them.
struct BandSettings
{
    bool on = false;
    bool bypass = false;
    float frequency = 1000.0f;
    float gainDb = 0.0f;
    float q = 1.0f;
    int type = 2;      // FilterType
    int slope = 0;     // FilterSlope
    int channel = 0;   // ChannelMode
    bool dynamicsOn = false;
    bool dynamicsAuto = true;
    float thresholdDb = -20.0f;
    float rangeDb = -6.0f;
    float attackMs = 2.0f;
    float releaseMs = 100.0f;
    float saturationDrive = 0.0f;
    float saturationCharacter = 0.5f;
    bool proportionalQ = false;

    // The band's linear magnitude at freqHz as the linear-phase engine realises it for a kernel of
    // kernelLength samples at sampleRate: the magnitude of the kernel designed from this band
    // alone, window smear and all, so what is drawn is what is heard. One evaluation designs a
    // whole kernel: a caller that reads many frequencies keeps a LinearPhaseBandResponse instead.
    // Defined in LinearPhaseBandResponse.cpp.
    double linearPhaseMagnitudeAt (double freqHz, double sampleRate, int kernelLength) const;
};

// The enumerations are plain ints in the parameters and the settings; the names scope them.
namespace FilterType { enum Value : int { lowCut = 0, lowShelf, bell, notch, bandPass, highShelf, highCut, tilt }; }
namespace FilterSlope { enum Value : int { slope12 = 0, slope24, slope36, slope48, slope72, slope96, brickwall }; }
namespace ChannelMode { enum Value : int { stereo = 0, left, right, mid, side }; }
