/*
 * Reads and writes a band's frequency, gain and Q through the parameter state. Both edit functions
 * first check that the band is on, then run their writes through asOneUnnamedStep, which puts a
 * state flush on either side of them, while setInGesture gives each write its own begin and end
 * pair. Reads load the raw atomic value and need neither.
 */
#include "ui/board/BandValueEdits.h"

#include "processor/ParameterIds.h"
#include "processor/QuorvinaQAudioProcessor.h"
#include "processor/dsp/BandRules.h"
#include "ui/board/ParameterWrites.h"

namespace kelvane::ui
{
namespace
{
const char* fieldSuffix (NodeValueEditor::Field field) noexcept
{
    switch (field)
    {
        case NodeValueEditor::freq: return ParameterIds::freq;
        case NodeValueEditor::gain: return ParameterIds::gain;
        case NodeValueEditor::q:    return ParameterIds::q;
    }
    return ParameterIds::freq;
}

bool bandExists (int band) noexcept { return band >= 0 && band < ParameterIds::numBands; }

bool bandIsOn (QuorvinaQAudioProcessor& processor, int band)
{
    // The range check comes first so that no parameter ID is built from an index such as -1.
    if (! bandExists (band))
        return false;
    const auto* on = processor.apvts.getRawParameterValue (ParameterIds::bandParameterId (band, ParameterIds::on));
    return on != nullptr && BandRules::isOn (on->load());
}

void setInGesture (QuorvinaQAudioProcessor& processor, int band, const char* suffix, float value)
{
    auto* parameter = processor.apvts.getParameter (ParameterIds::bandParameterId (band, suffix));
    // Returning before the gesture opens keeps each begin matched by an end.
    if (parameter == nullptr)
        return;

    parameter->beginChangeGesture();
    writePlainValue (*parameter, value);
    parameter->endChangeGesture();
}

// Parameter values reach the undo manager through the state tree on the parameter state's own
// timer. Recording what is pending before the new transaction, and this edit's writes right after
// it, makes the edit exactly one step whatever that timer does in between. copyState flushes.
template <typename WriteFn>
void asOneUnnamedStep (QuorvinaQAudioProcessor& processor, WriteFn&& write)
{
    processor.apvts.copyState();
    processor.undoManager.beginNewTransaction();
    write();
    processor.apvts.copyState();
}
} // namespace

float bandFieldValue (QuorvinaQAudioProcessor& processor, int band, NodeValueEditor::Field field)
{
    if (! bandExists (band))
        return 0.0f;
    const auto* raw = processor.apvts.getRawParameterValue (ParameterIds::bandParameterId (band, fieldSuffix (field)));
    return raw != nullptr ? raw->load() : 0.0f;
}

bool commitBandField (QuorvinaQAudioProcessor& processor, int band, NodeValueEditor::Field field, float value)
{
    // NaN and infinity are refused here, before a transaction is opened, so a rejected value
    // leaves the undo history as it was.
    if (! bandIsOn (processor, band) || ! std::isfinite (value))
        return false;

    asOneUnnamedStep (processor, [&] { setInGesture (processor, band, fieldSuffix (field), value); });
    return true;
}

bool applyQuickEntryToBand (QuorvinaQAudioProcessor& processor, int band, const juce::String& line)
{
    if (! bandIsOn (processor, band))
        return false;

    const auto r = NodeValueEditor::parseQuickEntry (line);
    // A line without a usable token still counts as handled: the result is true, but no
    // transaction starts and nothing is written.
    if (! (r.hasFreq || r.hasGain || r.hasQ))
        return true;

    // On a cut, a line giving all three values therefore writes two parameters, frequency and Q,
    // in the one step.
    const bool isCut = BandRules::isCut (processor.bandEngine.readBandSettings (band).type);

    asOneUnnamedStep (processor, [&]
    {
        if (r.hasFreq)
            setInGesture (processor, band, ParameterIds::freq, r.freq);
        if (r.hasGain && ! isCut)
            setInGesture (processor, band, ParameterIds::gain, r.gain);
        if (r.hasQ)
            setInGesture (processor, band, ParameterIds::q, r.q);
    });
    return true;
}
} // namespace kelvane::ui
