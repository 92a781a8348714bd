// Loads the built "Kelvane EQ.vst3" bundle the way a host does and checks what a host sees.
#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_processors/format_types/VST3_SDK/pluginterfaces/base/ipluginbase.h>
#include <juce_audio_processors/format_types/VST3_SDK/pluginterfaces/vst/ivstcomponent.h>
#include <juce_audio_processors/format_types/VST3_SDK/pluginterfaces/vst/ivstunits.h>

#include "processor/QuorvinaQAudioProcessor.h"

#include <dlfcn.h>
#include <cmath>
#include <cstring>

namespace
{
// The module sits at <bundle>/Contents/x86_64-linux/Kelvane EQ.so.
juce::File moduleFile() { return juce::File (KELVANE_VST3_MODULE); }
// Three steps up from the module: the architecture folder, Contents, then the bundle itself, which
// is what the VST3 format scans.
const juce::String bundlePath = moduleFile().getParentDirectory().getParentDirectory().getParentDirectory().getFullPathName();

// The oversampling latency the plug-in reports, computed with the same processor code in-process.
int expectedLatency (double rate)
{
    // The latency is read after prepareToPlay, once the processor knows its rate. The block size
    // here is 512 while the latency test prepares its hosted instance with 256, so that comparison
    // also requires the latency not to depend on block size.
    QuorvinaQAudioProcessor reference;
    reference.setRateAndBufferSizeDetails (rate, 512);
    reference.prepareToPlay (rate, 512);
    return reference.getLatencySamples();
}

// Runs the JUCE message loop on the calling thread, which must be the message thread, so that
// queued notifications are delivered before a test reads their effect.
void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// SetUp scans the bundle anew for each test, and createInstance turns the stored description into
// a hosted plug-in. A fatal failure in SetUp makes GoogleTest skip the test body, so tests can
// rely on a filled description.
class VstHost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (juce::File (bundlePath).isDirectory()) << bundlePath;
        format = std::make_unique<juce::VST3PluginFormat>();
        juce::OwnedArray<juce::PluginDescription> found;
        format->findAllTypesForFile (found, bundlePath);
        // The module holds two classes, a component and its controller, but a host must see them
        // as one plug-in. Stopping here on any other count also protects the found[0] access that
        // follows.
        ASSERT_EQ (found.size(), 1);
        // Copied by value, because the OwnedArray deletes its descriptions when SetUp returns.
        description = *found[0];
    }

    std::unique_ptr<juce::AudioPluginInstance> createInstance (double rate = 48000.0, int block = 512)
    {
        juce::String error;
        auto instance = format->createInstanceFromDescription (description, rate, block, error);
        // ASSERT_NE returns without a value and so cannot be used in a function that returns a
        // pointer. This check only records the failure, and each caller must test for null before
        // using the instance.
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    std::unique_ptr<juce::VST3PluginFormat> format;
    juce::PluginDescription description;
};
} // namespace

TEST_F (VstHost, DescribesItselfAsKelvaneEqByQuorvina)
{
    // These values come from the scan in SetUp, so they are what a host can list before a user
    // opens the plug-in.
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
    // RTLD_NOW resolves the module's symbols at once, so an unresolved one fails here with a
    // dlerror text instead of at a later call. RTLD_LOCAL keeps the module's symbols out of the
    // lookup for libraries loaded afterwards.
    void* handle = dlopen (moduleFile().getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (handle, nullptr) << dlerror();
    using EntryFn = bool (*) (void*);
    using ExitFn = bool (*)();
    using FactoryFn = Steinberg::IPluginFactory* (*)();
    auto entry = reinterpret_cast<EntryFn> (dlsym (handle, "ModuleEntry"));
    // This local hides the C library's exit(), so the exit() call at the end of the test runs the
    // module's function and does not end the process.
    auto exit = reinterpret_cast<ExitFn> (dlsym (handle, "ModuleExit"));
    auto getFactory = reinterpret_cast<FactoryFn> (dlsym (handle, "GetPluginFactory"));
    ASSERT_TRUE (entry != nullptr && exit != nullptr && getFactory != nullptr);
    // ModuleEntry takes the handle from dlopen and must succeed before the factory is requested.
    ASSERT_TRUE (entry (handle));

    auto* factory = getFactory();
    ASSERT_NE (factory, nullptr);
    Steinberg::PFactoryInfo info;
    ASSERT_EQ (factory->getFactoryInfo (&info), Steinberg::kResultOk);
    EXPECT_STREQ (info.vendor, "Quorvina");

    // Fatal on a mismatch, since the loop below asks for exactly the indices 0 and 1.
    ASSERT_EQ (factory->countClasses(), 2);
    juce::StringArray categories;
    for (int i = 0; i < 2; ++i)
    {
        Steinberg::PClassInfo classInfo;
        ASSERT_EQ (factory->getClassInfo (i, &classInfo), Steinberg::kResultOk);
        EXPECT_STREQ (classInfo.name, "Kelvane EQ");
        categories.add (classInfo.category);
    }
    // Sorting makes the check independent of the order in which the factory lists its classes; the
    // expected array is in sorted order too.
    categories.sort (false);
    EXPECT_EQ (categories, juce::StringArray ({ "Audio Module Class", "Component Controller Class" }));

    // Teardown mirrors setup: release the factory while its code is still loaded, then leave the
    // module, then unload it. Any call through the factory after dlclose would jump into unmapped
    // code.
    factory->release();
    exit();
    dlclose (handle);
}

TEST_F (VstHost, PublishesAll391ParametersWithBypassAsTheBypassParameter)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    const auto& params = instance->getParameters();
    // The tests index parameters as 16 * (band - 1) + offset, with offset 0 for On, 2 for Freq, 3
    // for Gain and 10 for Threshold. Band 24 Threshold is thus 16 * 23 + 10 = 378. The 24 bands
    // take 384 entries and leave 7 for the global parameters, so the last index is 390. Inserting
    // or reordering parameters breaks these indices.
    ASSERT_EQ (params.size(), 391);
    EXPECT_EQ (params.getFirst()->getName (100), "Band 1 On");
    EXPECT_EQ (params[2]->getName (100), "Band 1 Freq");
    EXPECT_EQ (params[16 * 23 + 10]->getName (100), "Band 24 Threshold");
    EXPECT_EQ (params.getLast()->getName (100), "Analyzer");
    ASSERT_NE (instance->getBypassParameter(), nullptr);
    EXPECT_EQ (instance->getBypassParameter()->getName (100), "Bypass");
    // Two steps mean a plain on/off switch.
    EXPECT_EQ (instance->getBypassParameter()->getNumSteps(), 2);
    // One program and no program-change parameter, so the framework's host lists no programs;
    // the wrapper still publishes the one-entry program list (ModulePublishesOneNamedProgram).
    EXPECT_LE (instance->getNumPrograms(), 1);
    EXPECT_FALSE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
}

TEST_F (VstHost, ModulePublishesOneNamedProgram)
{
    // The wrapper publishes the one program as a one-entry program list; hosts show its name and
    // a program scan fails on a blank one.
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

    juce::StringArray programNames;
    for (int i = 0; i < factory->countClasses(); ++i)
    {
        Steinberg::PClassInfo classInfo;
        ASSERT_EQ (factory->getClassInfo (i, &classInfo), Steinberg::kResultOk);
        // The controller class is skipped, because the IComponent interface requested below
        // belongs to the audio class.
        if (juce::String (classInfo.category) != "Audio Module Class")
            continue;

        void* object = nullptr;
        ASSERT_EQ (factory->createInstance (classInfo.cid, Steinberg::Vst::IComponent::iid, &object), Steinberg::kResultOk);
        // The static_cast from void* is valid because createInstance was asked for IComponent::iid
        // and so returns a pointer to that very interface.
        auto* component = static_cast<Steinberg::Vst::IComponent*> (object);
        ASSERT_EQ (component->initialize (nullptr), Steinberg::kResultOk);

        void* unitObject = nullptr;
        // A successful queryInterface adds a reference, which units->release() gives back before
        // the component is terminated.
        ASSERT_EQ (component->queryInterface (Steinberg::Vst::IUnitInfo::iid, &unitObject), Steinberg::kResultOk);
        auto* units = static_cast<Steinberg::Vst::IUnitInfo*> (unitObject);
        for (int list = 0; list < units->getProgramListCount(); ++list)
        {
            Steinberg::Vst::ProgramListInfo listInfo {};
            ASSERT_EQ (units->getProgramListInfo (list, listInfo), Steinberg::kResultOk);
            for (int program = 0; program < listInfo.programCount; ++program)
            {
                Steinberg::Vst::String128 name {};
                ASSERT_EQ (units->getProgramName (listInfo.id, program, name), Steinberg::kResultOk);
                // String128 holds UTF-16 text, so it is read through CharPointer_UTF16; the cast
                // only bridges the two libraries' 16-bit character types. The buffer starts
                // zeroed.
                programNames.add (juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (name))));
            }
        }
        // The order matters: first the extra interface, then terminate() to undo initialize(), and
        // last the component's own reference.
        units->release();
        component->terminate();
        component->release();
    }
    // Names from all lists are gathered into one array, so this fails on a blank name and equally
    // on a second program or a second list.
    EXPECT_EQ (programNames, juce::StringArray ({ "Default" }));

    factory->release();
    exit();
    dlclose (handle);
}

TEST_F (VstHost, AcceptsMonoAndStereoOnlyWithMatchingInput)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    using Set = juce::AudioChannelSet;
    // Builds a layout with one input bus and one output bus. The four checks cover each mono and
    // stereo pairing, and a pairing passes when both sides have the same width.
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
    // With a latency of zero the delay check below would also pass for a plug-in that reports
    // nothing, so a positive value is required first.
    EXPECT_GT (latency, 0);
    EXPECT_EQ (instance->getLatencySamples(), latency);

    // Oversampling "Off" outputs the input delayed by exactly the reported latency.
    auto* os = instance->getParameters()[16 * 24 + 2];
    // Index 16 * 24 + 2 = 386 is the third parameter after the bands. The name is asserted so that
    // a changed order stops the test here instead of moving some other control.
    ASSERT_EQ (os->getName (100), "Oversampling");
    os->setValueNotifyingHost (0.0f);
    pumpMessages (50);

    juce::MidiBuffer midi;
    std::vector<float> output;
    const int total = 48000;
    // 48000 is not a multiple of 256, so the loop runs 188 times and collects 48128 samples,
    // enough for each index checked below.
    for (int start = 0; start < total; start += 256)
    {
        juce::AudioBuffer<float> buffer (2, 256);
        // The phase uses start + i, so the sine runs on across block borders. A dropped or
        // repeated block would therefore show up as a shift in the output.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                buffer.setSample (c, i, 0.25f * std::sin (0.01f * (float) (start + i)));
        instance->processBlock (buffer, midi);
        output.insert (output.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + 256);
    }
    // Switching oversampling off must leave the reported latency unchanged, because the comparison
    // below uses the value read before the switch.
    EXPECT_EQ (instance->getLatencySamples(), latency);
    // The first half second is left out to let the start and the parameter change settle. The sine
    // moves by up to 0.25 * 0.01 = 0.0025 per sample, 250 times the tolerance, so a delay wrong by
    // one sample is caught. The step of 97 samples, 0.97 radians, spreads the checks over the
    // wave.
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
    // Read back instead of assuming 0.8, so the comparison uses the value the parameter really
    // holds.
    const float gain = params[3]->getValue();

    juce::MemoryBlock state;
    instance->getStateInformation (state);
    EXPECT_GT (state.getSize(), 0u);

    // A second instance, which has not seen the changes above, must get them from the state alone.
    auto fresh = createInstance();
    ASSERT_NE (fresh, nullptr);
    fresh->setStateInformation (state.getData(), (int) state.getSize());
    pumpMessages (50);
    // The gain gets a small tolerance for conversions on its way through the saved state, while
    // the switch must come back exactly.
    EXPECT_NEAR (fresh->getParameters()[3]->getValue(), gain, 1e-4f);
    EXPECT_EQ (fresh->getParameters()[16 * 6]->getValue(), 1.0f);
}

//==============================================================================
// Damaged saved states. The wrapper stores the plug-in's block followed by a private-data trailer:
// eight zero bytes, the private data (none for this plug-in), its 64-bit size and the text
// "JUCEPrivateData". A damaged session can hand back any of these fields; the plug-in must never
// read past the block and must keep its current state when the framing does not hold.
namespace
{
constexpr size_t trailerIdLength = 15;   // "JUCEPrivateData"
// 8 zero bytes + 8 size bytes + 15 text bytes = 31. The text is counted without a terminator.
constexpr size_t trailerLength = 8 + 8 + trailerIdLength;

// The raw block the plug-in's component stored, taken out of the host's own state wrapper.
juce::MemoryBlock componentStateOf (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock hostState;
    instance.getStateInformation (hostState);
    auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    juce::MemoryBlock block;
    if (xml != nullptr)
        if (auto* component = xml->getChildByName ("IComponent"))
            block.fromBase64Encoding (component->getAllSubText());
    return block;
}

// The host's state wrapper around a component block, as a host reads it back from a session.
juce::MemoryBlock hostStateWith (const juce::MemoryBlock& componentBlock)
{
    juce::XmlElement state ("VST3PluginState");
    state.createNewChildElement ("IComponent")->addTextElement (componentBlock.toBase64Encoding());
    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary (state, hostState);
    return hostState;
}

// One way to damage a saved state. The two flags choose which size fields are changed, and growth
// says by how much; a negative growth makes the block look shorter than it is.
struct DamageRow
{
    // Also becomes the test's name suffix, so it must be unique and use only letters, digits and
    // underscores.
    const char* name;
    bool damageTrailer;          // the trailer's size makes the wrapper see the block `growth` bytes longer
    bool damageLength;           // the XML length announces `growth` more bytes of text
    juce::int64 growth;
    bool loads;                  // whether the framing still holds, so the state loads
};

// GoogleTest prints a parameter through this operator, found because it sits in the struct's
// namespace; without it a failure would show the raw bytes of the row.
std::ostream& operator<< (std::ostream& os, const DamageRow& row) { return os << row.name; }

constexpr juce::int64 megabyte = 1 << 20;

// In the "both" rows the two sizes agree with each other but not with the bytes present, so
// comparing one with the other is not enough to spot the damage. In the "only" rows they
// contradict each other. The undamaged row is the control: it shows that the repacked state loads
// when nothing is changed.
const DamageRow damageRows[] = {
    { "undamaged",               false, false, 0,               true },
    { "both_plus_1_byte",        true,  true,  1,               false },
    { "both_plus_4_KB",          true,  true,  4096,            false },
    { "both_plus_64_KB",         true,  true,  65536,           false },
    { "both_plus_1_MB",          true,  true,  megabyte,        false },
    { "both_plus_256_MB",        true,  true,  256 * megabyte,  false },
    { "both_plus_1_GB",          true,  true,  1024 * megabyte, false },
    { "both_minus_8_bytes",      true,  true,  -8,              false },
    { "trailer_only_plus_1_MB",  true,  false, megabyte,        false },
    { "trailer_only_plus_1_GB",  true,  false, 1024 * megabyte, false },
    { "trailer_only_minus_8",    true,  false, -8,              false },
    { "length_only_plus_1_MB",   false, true,  megabyte,        false },
    { "length_only_plus_1_byte", false, true,  1,               false },
    { "length_only_minus_1",     false, true,  -1,              false },
};

class VstHostDamagedState : public VstHost,
                            public ::testing::WithParamInterface<DamageRow> {};
} // namespace

TEST_P (VstHostDamagedState, IsRefusedWithoutReadingPastTheBlock)
{
    const auto& row = GetParam();

    // The state to damage: Band 1 Gain at 0.3.
    auto source = createInstance();
    ASSERT_NE (source, nullptr);
    source->getParameters()[3]->setValueNotifyingHost (0.3f);
    const float savedGain = source->getParameters()[3]->getValue();
    auto block = componentStateOf (*source);
    // The block must exceed 9 + 31 = 40 bytes, or the subtractions and offsets below would run out
    // of range. The size is checked before the memcmp because that reads backwards from the end.
    ASSERT_GT (block.getSize(), 9 + trailerLength);
    ASSERT_EQ (std::memcmp (static_cast<const char*> (block.getData()) + block.getSize() - trailerIdLength, "JUCEPrivateData", trailerIdLength), 0);

    auto* bytes = static_cast<char*> (block.getData());
    const size_t pluginBlockSize = block.getSize() - trailerLength;
    if (row.damageTrailer)
    {
        juce::uint64 privateSize = 0;
        // The size field ends where the 15-byte text begins, so it starts 23 bytes before the end.
        // memcpy is used because that address need not be aligned for a 64-bit value.
        std::memcpy (&privateSize, bytes + block.getSize() - trailerIdLength - 8, 8);
        // The private size is subtracted from the total to find the block, so lowering it
        // lengthens the block. From 0, a growth of 1 wraps to the largest 64-bit value, which acts
        // as -1 and adds one byte; a growth of -8 stores 8 and takes eight bytes away.
        privateSize = juce::ByteOrder::swapIfBigEndian (privateSize - (juce::uint64) row.growth);
        std::memcpy (bytes + block.getSize() - trailerIdLength - 8, &privateSize, 8);
    }
    if (row.damageLength)
    {
        // The true XML length is the plug-in's block minus 9: eight bytes before the text and one
        // after it. For a 200-byte block that is 191, so a growth of 1 stores 192. A negative
        // growth wraps in size_t and still adds up correctly: -1 stores 190.
        const auto length = (juce::uint32) (pluginBlockSize - 9 + (size_t) row.growth);
        const auto stored = juce::ByteOrder::swapIfBigEndian (length);
        std::memcpy (bytes + 4, &stored, 4);
    }

    // The instance that loads it holds Band 1 Gain at 0.8.
    auto target = createInstance();
    ASSERT_NE (target, nullptr);
    target->getParameters()[3]->setValueNotifyingHost (0.8f);
    const float currentGain = target->getParameters()[3]->getValue();
    // The two gains must lie far apart compared with the 1e-4 tolerance below, or a loaded state
    // could not be told from a refused one.
    ASSERT_GT (std::abs (currentGain - savedGain), 0.1f);

    const auto hostState = hostStateWith (block);
    target->setStateInformation (hostState.getData(), (int) hostState.getSize());
    pumpMessages (50);

    // A refused state must leave the gain as it was, neither the saved value nor a default.
    EXPECT_NEAR (target->getParameters()[3]->getValue(), row.loads ? savedGain : currentGain, 1e-4f);

    // It still processes: finite output of the block's length.
    target->prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 256; ++i)
            buffer.setSample (c, i, 0.25f * std::sin (0.01f * (float) i));
    juce::MidiBuffer midi;
    target->processBlock (buffer, midi);
    ASSERT_EQ (buffer.getNumSamples(), 256);
    // Checks for finite samples only, since the gain, and so the exact output, differs between
    // rows.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 256; ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (c, i)));
    target->releaseResources();
}

// Runs the test once per row, each with a fresh fixture, and uses the row's name in the test's
// name.
INSTANTIATE_TEST_SUITE_P (Rows, VstHostDamagedState, ::testing::ValuesIn (damageRows),
                          [] (const ::testing::TestParamInfo<DamageRow>& row) { return std::string (row.param.name); });

//==============================================================================
// A broken host may send more samples in one call than the maximum it announced when it set up
// processing. The plug-in must process them all, without writing past any buffer.
namespace
{
// The parameter is the block size as a multiple of the announced maximum.
class VstHostLongBlock : public VstHost,
                         public ::testing::WithParamInterface<int> {};
} // namespace

TEST_P (VstHostLongBlock, IsProcessedWholeAndInTime)
{
    const int announced = 256;
    // Gives blocks of 512, 2048 and 16384 samples, while createInstance and prepareToPlay are both
    // told 256.
    const int blockSize = announced * GetParam();
    auto instance = createInstance (48000.0, announced);
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (48000.0, announced);
    pumpMessages (100);
    // Taken from the instance after the message loop has run, to serve both as the expected delay
    // and as the value that must not change.
    const int latency = instance->getLatencySamples();

    // Oversampling "Off": the output is the input delayed by the latency, which shows that every
    // sample of the long block was processed, in order.
    auto* os = instance->getParameters()[16 * 24 + 2];
    ASSERT_EQ (os->getName (100), "Oversampling");
    os->setValueNotifyingHost (0.0f);
    pumpMessages (50);

    juce::MidiBuffer midi;
    std::vector<float> output;
    // At least three blocks are sent. For 16384 samples that is 49152, so the comparison from
    // total / 2 = 24576 starts inside the second block and crosses the border into the third.
    const int total = juce::jmax (48000, 3 * blockSize);
    for (int start = 0; start < total; start += blockSize)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (c, i, 0.25f * std::sin (0.01f * (float) (start + i)));
        instance->processBlock (buffer, midi);
        ASSERT_EQ (buffer.getNumSamples(), blockSize);
        // Covers both channels and each sample, whereas the sine comparison below looks at every
        // 97th sample of channel 1.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (c, i))) << c << " " << start + i;
        output.insert (output.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + blockSize);
    }
    // Lets a latency change caused by the long blocks reach the host side, so that the next check
    // can see it.
    pumpMessages (50);
    EXPECT_EQ (instance->getLatencySamples(), latency);
    for (int k = total / 2; k < total; k += 97)
        ASSERT_NEAR (output[(size_t) k], 0.25f * std::sin (0.01f * (float) (k - latency)), 1e-5f) << k;
    instance->releaseResources();
}

// The tests are named x2, x8 and x64 after the multiple.
INSTANTIATE_TEST_SUITE_P (TimesAnnounced, VstHostLongBlock, ::testing::Values (2, 8, 64),
                          [] (const ::testing::TestParamInfo<int>& row) { return "x" + std::to_string (row.param); });
