#include "processor/QuorvinaQAudioProcessor.h"

#include "processor/DoodleText.h"
#include "processor/StateBlockReader.h"
#include "processor/StateMigration.h"
#include "processor/StateValues.h"

#include <cmath>

namespace
{
const juce::Identifier freeDrawTag ("FreeDraw");
} // namespace

void QuorvinaQAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // Every writer keeps these legal; a stray value still must not reach a saved project.
    float delta = deltaGainDb.load();
    delta = std::isfinite (delta) ? juce::jlimit (-12.0f, 12.0f, delta) : 0.0f;
    const int channel = analyzerChannel.load();

    auto& live = apvts.state;
    live.setProperty ("stateVersion", currentStateVersion, nullptr);
    live.setProperty ("currentPresetIndex", currentPresetIndex, nullptr);
    live.setProperty ("analyzerChan", channel >= 0 && channel <= 2 ? channel : 0, nullptr);
    live.setProperty ("deltaGainDb", (double) delta, nullptr);

    auto xml = apvts.copyState().createXml();
    if (xml == nullptr)
        return;

    const auto doodle = getDoodleData();
    if (doodle.isNotEmpty())
        xml->createNewChildElement (freeDrawTag.toString())->setAttribute ("data", doodle);

    copyXmlToBinary (*xml, destData);
}

void QuorvinaQAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto xml = readStateBlockXml (data, sizeInBytes);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (apvts.state.getType().toString()))
        return;
    // The tag test ignores case; the live tree keeps the state's own type whatever the block said.
    xml->setTagName (apvts.state.getType());

    // The doodle text travels in the block only; the first readable "FreeDraw" in document
    // order wins, and none of them enters the live tree.
    juce::String doodle;
    for (int i = xml->getNumChildElements(); --i >= 0;)
    {
        auto* child = xml->getChildElement (i);
        if (child->getTagName() != freeDrawTag.toString())
            continue;
        const auto text = child->getStringAttribute ("data");
        if (text.isEmpty() || ! decodeDoodles (text).empty())
            doodle = text;
        xml->removeChildElement (child, true);
    }

    auto tree = juce::ValueTree::fromXml (*xml);
    if (! tree.isValid())
        return;
    migrateLegacyState (tree);
    repairLoadedParameters (tree, apvts);
    repairLoadedProperties (tree, (int) factoryPresets.size());

    apvts.replaceState (tree);
    undoManager.clearUndoHistory();

    const auto& live = apvts.state;
    currentPresetIndex = presetIndexFromState (live.getProperty ("currentPresetIndex", -1), (int) factoryPresets.size());
    analyzerChannel.exchange (analyzerChannelFromState (live.getProperty ("analyzerChan", 0)));
    deltaGainDb.store (deltaGainFromState (live.getProperty ("deltaGainDb", 0.0)));

    setDoodleData (doodle);
    requestResetOfAllBands();
}
