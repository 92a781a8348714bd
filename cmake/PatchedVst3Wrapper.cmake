# The VST3 client wrapper is compiled from a patched copy of the framework's module, made here at
# configure time: the module is copied into the build tree and cmake/patches/juce-7.0.5-vst3-
# wrapper.patch applied to it (see the patch's header for what it mends). The configure fails
# when the patch no longer applies, so a framework update cannot silently drop the mends.
# Include after find_package(JUCE) and before juce_add_plugin.

find_program(KELVANE_PATCH_PROGRAM patch)
if(NOT KELVANE_PATCH_PROGRAM)
    message(FATAL_ERROR "The 'patch' program is needed to patch the framework's VST3 wrapper (apt-get install patch)")
endif()

get_target_property(_kelvane_module_root juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
set(_kelvane_wrapper_module "${_kelvane_module_root}/juce_audio_plugin_client")
set(_kelvane_wrapper_patch "${CMAKE_CURRENT_LIST_DIR}/patches/juce-7.0.5-vst3-wrapper.patch")
set(_kelvane_patched_module "${CMAKE_BINARY_DIR}/patched-juce/juce_audio_plugin_client")
set(_kelvane_staging "${CMAKE_BINARY_DIR}/patched-juce/staging")

# Patch a fresh copy of the wrapper in a staging folder.
file(REMOVE_RECURSE "${_kelvane_staging}")
file(COPY "${_kelvane_wrapper_module}/VST3" DESTINATION "${_kelvane_staging}")
execute_process(
    COMMAND "${KELVANE_PATCH_PROGRAM}" -p1 --forward --batch --no-backup-if-mismatch
            -i "${_kelvane_wrapper_patch}"
    WORKING_DIRECTORY "${_kelvane_staging}"
    RESULT_VARIABLE _kelvane_patch_result
    OUTPUT_VARIABLE _kelvane_patch_output
    ERROR_VARIABLE _kelvane_patch_output)
if(NOT _kelvane_patch_result EQUAL 0)
    message(FATAL_ERROR
        "cmake/patches/juce-7.0.5-vst3-wrapper.patch no longer applies to "
        "${_kelvane_wrapper_module}/VST3/juce_VST3_Wrapper.cpp (has the framework changed?).\n"
        "Check whether the framework now mends what the patch mends, then update or drop the patch.\n"
        "patch said:\n${_kelvane_patch_output}")
endif()

# The copy the build compiles: the module as shipped (timestamps kept, so reconfiguring rebuilds
# nothing) with the patched wrapper written over it only when its text changed.
file(COPY "${_kelvane_wrapper_module}/" DESTINATION "${_kelvane_patched_module}"
     PATTERN "juce_VST3_Wrapper.cpp" EXCLUDE)
file(COPY_FILE "${_kelvane_staging}/VST3/juce_VST3_Wrapper.cpp"
     "${_kelvane_patched_module}/VST3/juce_VST3_Wrapper.cpp" ONLY_IF_DIFFERENT)
file(REMOVE_RECURSE "${_kelvane_staging}")

# The VST3 wrapper target carries the wrapper's source as an interface source: point it at the copy.
get_target_property(_kelvane_wrapper_sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
list(TRANSFORM _kelvane_wrapper_sources
     REPLACE "^${_kelvane_wrapper_module}/" "${_kelvane_patched_module}/")
if(NOT _kelvane_wrapper_sources MATCHES "patched-juce/juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp")
    message(FATAL_ERROR "Could not point the VST3 wrapper target at the patched copy: ${_kelvane_wrapper_sources}")
endif()
set_property(TARGET juce_audio_plugin_client_VST3 PROPERTY INTERFACE_SOURCES ${_kelvane_wrapper_sources})
set(KELVANE_VST3_WRAPPER_SOURCES ${_kelvane_wrapper_sources})
