// Who the effect is: the names and version that the host sees, both in the
// declaration the library carries and in the answers to its commands.
#ifndef QUINDO_WAVE_IDENTITY_H
#define QUINDO_WAVE_IDENTITY_H

#include "HostSDK/EffectTypes.h"

namespace quindo {

// The effect's name, its match name and the name it registers under.
constexpr char kEffectName[] = "QuindoWave";
// The category under which the host lists the effect.
constexpr char kEffectCategory[] = "Quindo";
constexpr char kEntryPointName[] = "EntryPointFunc";
constexpr char kAboutText[] = "Quindo Vask FX v 1.0";

// Version 3.0.0, development stage, build 1.
constexpr A_u_long kPluginVersion = PF_VERSION(3, 0, 0, PF_Stage_DEVELOP, 1);
static_assert(kPluginVersion == 0x00180001, "packed version");

}  // namespace quindo

#endif
