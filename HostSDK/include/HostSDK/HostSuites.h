/* The suites the plug-in acquires from the host, by name and version, with
 * the functions it calls.  Each suite is a table of functions returning the
 * host's error code (0: done). */
#ifndef HOSTSDK_HOST_SUITES_H
#define HOSTSDK_HOST_SUITES_H

#include "HostSDK/EffectTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The plug-in's identifier with the host, given by AEGP_RegisterWithAEGP. */
typedef A_long AEGP_PluginID;
typedef void* AEGP_GlobalRefcon;

#define kAEGPUtilitySuite "AEGP Utility Suite"
#define kAEGPUtilitySuiteVersion11 11

typedef struct {
    A_Err (*AEGP_RegisterWithAEGP)(AEGP_GlobalRefcon global_refcon, const A_char* plugin_name,
                                   AEGP_PluginID* plugin_id);
} AEGP_UtilitySuite11;

/* Pixel formats as four-character codes, the first character in the top
 * byte. */
typedef A_u_long PF_PixelFormat;

#define kPFPixelFormatSuite "PF Pixel Format Suite"
#define kPFPixelFormatSuiteVersion1 1

typedef struct {
    PF_Err (*AddSupportedPixelFormat)(PF_ProgPtr effect_ref, PF_PixelFormat pixel_format);
    PF_Err (*ClearSupportedPixelFormats)(PF_ProgPtr effect_ref);
} PF_PixelFormatSuite1;

#define kPFWorldTransformSuite "PF World Transform Suite"
#define kPFWorldTransformSuiteVersion1 1

typedef struct {
    /* Copies the source world, or its rectangle, onto the destination world,
     * or its rectangle; null rectangles mean the whole world. */
    PF_Err (*copy)(PF_ProgPtr effect_ref, PF_EffectWorld* source, PF_EffectWorld* destination,
                   PF_Rect* source_rect, PF_Rect* destination_rect);
} PF_WorldTransformSuite1;

/* A block of host memory; opaque. */
typedef struct AEGP_MemHandleOpaque* AEGP_MemHandle;
typedef A_u_long AEGP_MemSize;
typedef A_long AEGP_MemFlag;

enum {
    AEGP_MemFlag_NONE = 0,
    AEGP_MemFlag_CLEAR = 1 /* the block comes zero-filled */
};

#define kAEGPMemorySuite "AEGP Memory Suite"
#define kAEGPMemorySuiteVersion1 1

typedef struct {
    A_Err (*AEGP_NewMemHandle)(AEGP_PluginID plugin_id, const A_char* what, AEGP_MemSize size,
                               AEGP_MemFlag flags, AEGP_MemHandle* handle);
    A_Err (*AEGP_FreeMemHandle)(AEGP_MemHandle handle);
    A_Err (*AEGP_LockMemHandle)(AEGP_MemHandle handle, void** pointer);
    A_Err (*AEGP_UnlockMemHandle)(AEGP_MemHandle handle);
} AEGP_MemorySuite1;

#ifdef __cplusplus
}
#endif

#endif
