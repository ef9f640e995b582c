// A stand-in host talking to the plug-in's internals, which are linked to the
// fake engine.
#ifndef TESTS_PLUGIN_PLUGIN_FIXTURE_H
#define TESTS_PLUGIN_PLUGIN_FIXTURE_H

#include <gtest/gtest.h>

#include "FakeEngine.h"
#include "Globals.h"
#include "ParamIndex.h"
#include "StandInHost/Host.h"
#include "quindoWave.h"

class PluginTest : public ::testing::Test {
protected:
    // The tests read what the plug-in asked of the host: the log is on.
    PluginTest() {
        gEngine = FakeEngine{};
        host.RecordCalls();
        host.SetEntry(EntryPointFunc);
    }

    // Global and parameter setup, then a clean call record.
    void StartPlugin() {
        ASSERT_EQ(host.Start(), PF_Err_NONE);
        host.ClearCalls();
        gEngine = FakeEngine{};
    }

    standin::Host host;
};

#endif
