// Zero-filled host memory under the plug-in's identifier.
#include "HostMemory.h"
#include "PluginFixture.h"

namespace {

using quindo::AllocHostMemory;
using quindo::FreeHostMemory;
using standin::Call;

// Starts the plug-in under identifier 0x2A2A so the tests can check the identifier handed to the
// host; StartPlugin clears the call record, so only calls made by each test are counted.
class HostMemoryTest : public PluginTest {
protected:
    void SetUp() override {
        host.SetPluginId(0x2A2A);
        StartPlugin();
    }
    // Starts non-null so a test can tell whether the allocator wrote null into it on failure.
    AEGP_MemHandle handle = reinterpret_cast<AEGP_MemHandle>(&host);
};

TEST_F(HostMemoryTest, GivesALockedZeroFilledBlockAndTakesItBack) {
    auto* block = static_cast<uint8_t*>(AllocHostMemory(1000, &host.InData(), &handle));
    ASSERT_NE(block, nullptr);
    // All 1000 bytes must be zero because the block was asked for with AEGP_MemFlag_CLEAR; the
    // index names the first byte that is not.
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(block[i], 0) << i;

    const auto made = host.CallsOf(Call::NewMemHandle);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].index, 0x2A2A) << "the plug-in's identifier";
    EXPECT_EQ(made[0].text, "cannot alloc memory");
    EXPECT_EQ(made[0].value, 1000);
    EXPECT_EQ(made[0].flags, AEGP_MemFlag_CLEAR);
    EXPECT_EQ(host.Locks(handle), 1);
    // A balance of zero means each memory suite acquired during the call was released before it
    // returned.
    EXPECT_EQ(host.SuiteBalance(kAEGPMemorySuite), 0);

    FreeHostMemory(&host.InData(), handle);
    EXPECT_EQ(host.LiveBlocks(), 0u);
    EXPECT_EQ(host.SuiteBalance(kAEGPMemorySuite), 0);
}

TEST_F(HostMemoryTest, ARefusedBlockGivesNull) {
    host.Refuse(Call::NewMemHandle);
    EXPECT_EQ(AllocHostMemory(16, &host.InData(), &handle), nullptr);
    EXPECT_EQ(handle, nullptr);
    // With no block made there is nothing to lock, so no lock is attempted.
    EXPECT_TRUE(host.CallsOf(Call::LockMemHandle).empty());
}

// The block stays allocated, its handle with the caller; nothing is undone.
TEST_F(HostMemoryTest, ARefusedLockGivesNullAndKeepsTheBlock) {
    host.Refuse(Call::LockMemHandle);
    EXPECT_EQ(AllocHostMemory(16, &host.InData(), &handle), nullptr);
    EXPECT_NE(handle, nullptr);
    EXPECT_EQ(host.Locks(handle), 0);
    EXPECT_TRUE(host.CallsOf(Call::UnlockMemHandle).empty());
    EXPECT_TRUE(host.CallsOf(Call::FreeMemHandle).empty());
    EXPECT_EQ(host.LiveBlocks(), 1u);
}

TEST_F(HostMemoryTest, FreeingANullHandleCallsNothing) {
    FreeHostMemory(&host.InData(), nullptr);
    // Not even a suite is acquired: a null handle returns first.
    EXPECT_TRUE(host.Calls().empty());
}

TEST_F(HostMemoryTest, ARefusedUnlockKeepsTheBlock) {
    ASSERT_NE(AllocHostMemory(16, &host.InData(), &handle), nullptr);
    host.Refuse(Call::UnlockMemHandle);
    FreeHostMemory(&host.InData(), handle);
    // When the unlock is refused, the free is skipped and the block stays live.
    EXPECT_TRUE(host.CallsOf(Call::FreeMemHandle).empty());
    EXPECT_EQ(host.LiveBlocks(), 1u);
}

// These throw the host's code; the entry point's boundary catches it.
TEST_F(HostMemoryTest, AMissingSuiteIsThrownAsTheHostsCode) {
    host.WithholdSuite(kAEGPMemorySuite);
    EXPECT_THROW(AllocHostMemory(16, &host.InData(), &handle), A_Err);
    // The handle is non-null so the call reaches the suite instead of the null-handle return.
    EXPECT_THROW(FreeHostMemory(&host.InData(), reinterpret_cast<AEGP_MemHandle>(&host)), A_Err);
    host.WithholdBasicSuite();
    try {
        AllocHostMemory(16, &host.InData(), &handle);
        ADD_FAILURE() << "no throw";
    } catch (A_Err err) {
        // Without the basic suite the code thrown is PF_Err_BAD_CALLBACK_PARAM.
        EXPECT_EQ(err, PF_Err_BAD_CALLBACK_PARAM);
    }
}

}  // namespace
