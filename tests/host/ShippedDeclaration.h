// The effect declaration as the built plug-in carries it.
#ifndef TESTS_HOST_SHIPPED_DECLARATION_H
#define TESTS_HOST_SHIPPED_DECLARATION_H

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "StandInHost/LibraryResource.h"

// Reads the declaration the built plug-in carries, resource PIPL 16000 in language 1033, so tests
// can alter a faithful copy of it.
inline std::vector<uint8_t> ShippedDeclaration() {
    std::vector<uint8_t> bytes;
    std::string error;
    // EXPECT, not ASSERT, because ASSERT can only return from void functions; a failed read is
    // reported with its reason and the function still returns.
    EXPECT_TRUE(standin::ReadLibraryResource(QUINDO_PLUGIN_FILE, {"PIPL", 16000, 1033}, &bytes,
                                             &error))
        << error;
    return bytes;
}

#endif
