// The engine seen only through its exported C interface.
#include <gtest/gtest.h>

#include "quindoWaveLib.h"

TEST(ExportedInterface, SetUpFunctionsReturnZero) {
    EXPECT_EQ(Filter_InitPlugin(), 0);
    EXPECT_EQ(Filter_SetParameters(64, 48, 256, 0.0f, 0.0f, 0.5f, 0.5f, 0.2f, 0.5f, 0.7f, 0.5f,
                                   0.6f),
              0);
    EXPECT_EQ(Filter_FinalizePlugin(), 0);
}
