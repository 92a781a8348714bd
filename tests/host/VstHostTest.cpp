// Loads the built "Kelvane EQ.vst3" bundle the way a host does and checks what a host sees.
#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_processors/format_types/VST3_SDK/pluginterfaces/base/ipluginbase.h>

#include "processor/QuorvinaQAudioProcessor.h"

#include <dlfcn.h>
#include <cmath>

namespace
{
// The module sits at <bundle>/Contents/x86_64-linux/Kelvane EQ.so.
juce::File moduleFile() { return juce::File (KELVANE_VST3_MODULE); }
const juce::String bundlePath = moduleFile().getParentDirectory().getParentDirectory().getParentDirectory().getFullPathName();

// The oversampling latency the plug-in reports, computed with the same processor code in-process.
int expectedLatency (double rate)
{
    QuorvinaQAudioProcessor reference;
    reference.setRateAndBufferSizeDetails (rate, 512);
    reference.prepareToPlay (rate, 512);
    return reference.getLatencySamples();
}

void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

class VstHost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (juce::File (bundlePath).isDirectory()) << bundlePath;
        format = std::make_unique<juce::VST3PluginFormat>();
        juce::OwnedArray<juce::PluginDescription> found;
        format->findAllTypesForFile (found, bundlePath);
        ASSERT_EQ (found.size(), 1);
        description = *found[0];
    }

    std::unique_ptr<juce::AudioPluginInstance> createInstance (double rate = 48000.0, int block = 512)
    {
        juce::String error;
        auto instance = format->createInstanceFromDescription (description, rate, block, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    std::unique_ptr<juce::VST3PluginFormat> format;
    juce::PluginDescription description;
};
} // namespace

TEST_F (VstHost, DescribesItselfAsKelvaneEqByQuorvina)
{
    EXPECT_EQ (description.name, "Kelvane EQ");
    EXPECT_EQ (description.manufacturerName, "Quorvina");
    EXPECT_EQ (description.version, "1.0.0");
    EXPECT_EQ (description.category, "Fx|EQ|Dynamics");
    EXPECT_EQ (description.pluginFormatName, "VST3");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (description.numInputChannels, 2);
    EXPECT_EQ (description.numOutputChannels, 2);
}

TEST_F (VstHost, ModuleExportsItsEntryPointsAndTwoClasses)
{
    void* handle = dlopen (moduleFile().getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (handle, nullptr) << dlerror();
    using EntryFn = bool (*) (void*);
    using ExitFn = bool (*)();
    using FactoryFn = Steinberg::IPluginFactory* (*)();
    auto entry = reinterpret_cast<EntryFn> (dlsym (handle, "ModuleEntry"));
    auto exit = reinterpret_cast<ExitFn> (dlsym (handle, "ModuleExit"));
    auto getFactory = reinterpret_cast<FactoryFn> (dlsym (handle, "GetPluginFactory"));
    ASSERT_TRUE (entry != nullptr && exit != nullptr && getFactory != nullptr);
    ASSERT_TRUE (entry (handle));

    auto* factory = getFactory();
    ASSERT_NE (factory, nullptr);
    Steinberg::PFactoryInfo info;
    ASSERT_EQ (factory->getFactoryInfo (&info), Steinberg::kResultOk);
    EXPECT_STREQ (info.vendor, "Quorvina");

    ASSERT_EQ (factory->countClasses(), 2);
    juce::StringArray categories;
    for (int i = 0; i < 2; ++i)
    {
        Steinberg::PClassInfo classInfo;
        ASSERT_EQ (factory->getClassInfo (i, &classInfo), Steinberg::kResultOk);
        EXPECT_STREQ (classInfo.name, "Kelvane EQ");
        categories.add (classInfo.category);
    }
    categories.sort (false);
    EXPECT_EQ (categories, juce::StringArray ({ "Audio Module Class", "Component Controller Class" }));

    factory->release();
    exit();
    dlclose (handle);
}

TEST_F (VstHost, PublishesAll391ParametersWithBypassAsTheBypassParameter)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    const auto& params = instance->getParameters();
    ASSERT_EQ (params.size(), 391);
    EXPECT_EQ (params.getFirst()->getName (100), "Band 1 On");
    EXPECT_EQ (params[2]->getName (100), "Band 1 Freq");
    EXPECT_EQ (params[16 * 23 + 10]->getName (100), "Band 24 Threshold");
    EXPECT_EQ (params.getLast()->getName (100), "Analyzer");
    ASSERT_NE (instance->getBypassParameter(), nullptr);
    EXPECT_EQ (instance->getBypassParameter()->getName (100), "Bypass");
    EXPECT_EQ (instance->getBypassParameter()->getNumSteps(), 2);
    EXPECT_LE (instance->getNumPrograms(), 1);   // one program: the wrapper publishes no program list
    EXPECT_FALSE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
}

TEST_F (VstHost, AcceptsMonoAndStereoOnlyWithMatchingInput)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    using Set = juce::AudioChannelSet;
    const auto layout = [] (Set in, Set out)
    {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.outputBuses.add (out);
        return l;
    };
    EXPECT_TRUE (instance->checkBusesLayoutSupported (layout (Set::stereo(), Set::stereo())));
    EXPECT_TRUE (instance->checkBusesLayoutSupported (layout (Set::mono(), Set::mono())));
    EXPECT_FALSE (instance->checkBusesLayoutSupported (layout (Set::stereo(), Set::mono())));
    EXPECT_FALSE (instance->checkBusesLayoutSupported (layout (Set::mono(), Set::stereo())));
}

TEST_F (VstHost, ReportsItsLatencyAndDelaysAudioByIt)
{
    auto instance = createInstance (48000.0, 256);
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (48000.0, 256);
    pumpMessages (100);   // the latency reaches the host through its message loop
    const int latency = expectedLatency (48000.0);
    EXPECT_GT (latency, 0);
    EXPECT_EQ (instance->getLatencySamples(), latency);

    // Oversampling "Off" outputs the input delayed by exactly the reported latency.
    auto* os = instance->getParameters()[16 * 24 + 2];
    ASSERT_EQ (os->getName (100), "Oversampling");
    os->setValueNotifyingHost (0.0f);
    pumpMessages (50);

    juce::MidiBuffer midi;
    std::vector<float> output;
    const int total = 48000;
    for (int start = 0; start < total; start += 256)
    {
        juce::AudioBuffer<float> buffer (2, 256);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                buffer.setSample (c, i, 0.25f * std::sin (0.01f * (float) (start + i)));
        instance->processBlock (buffer, midi);
        output.insert (output.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + 256);
    }
    EXPECT_EQ (instance->getLatencySamples(), latency);
    for (int k = 24000; k < total; k += 97)
        ASSERT_NEAR (output[(size_t) k], 0.25f * std::sin (0.01f * (float) (k - latency)), 1e-5f) << k;
    instance->releaseResources();
}

TEST_F (VstHost, StateRoundTripsThroughTheHost)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    auto& params = instance->getParameters();
    params[3]->setValueNotifyingHost (0.8f);    // Band 1 Gain
    params[16 * 6]->setValueNotifyingHost (1.0f);   // Band 7 On
    const float gain = params[3]->getValue();

    juce::MemoryBlock state;
    instance->getStateInformation (state);
    EXPECT_GT (state.getSize(), 0u);

    auto fresh = createInstance();
    ASSERT_NE (fresh, nullptr);
    fresh->setStateInformation (state.getData(), (int) state.getSize());
    pumpMessages (50);
    EXPECT_NEAR (fresh->getParameters()[3]->getValue(), gain, 1e-4f);
    EXPECT_EQ (fresh->getParameters()[16 * 6]->getValue(), 1.0f);
}
