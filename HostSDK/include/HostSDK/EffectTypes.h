/* The host's effect plug-in interface as the plug-in sees it: scalar types,
 * command and error codes, the records passed with every command, and the
 * callbacks the host offers through them.
 *
 * A small stand-in for the host SDK, holding only what this project uses.
 * The layouts are this stand-in's own; both sides of the interface (the
 * plug-in and the stand-in host) are built from this header. */
#ifndef HOSTSDK_EFFECT_TYPES_H
#define HOSTSDK_EFFECT_TYPES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t A_long;
typedef uint32_t A_u_long;
typedef int16_t A_short;
typedef char A_char;
typedef int32_t A_Err;

typedef A_long PF_Err;
typedef A_long PF_ParamIndex;
typedef A_long PF_ParamType;
typedef A_long PF_Fixed;   /* 16.16 fixed point */
typedef A_long PF_Boolean; /* 0 or 1 */
typedef double PF_FpLong;
typedef float PF_FpShort;

/* The host's handle of one applied effect; opaque to the plug-in. */
typedef struct PF_ProgressInfo* PF_ProgPtr;

/* Commands: the first argument of the entry point. */
typedef A_long PF_Cmd;
enum {
    PF_Cmd_ABOUT = 0,         /* write the about text into return_msg */
    PF_Cmd_GLOBAL_SETUP = 1,  /* once per load: identify, start up */
    PF_Cmd_GLOBAL_SETDOWN = 2,
    PF_Cmd_PARAMS_SETUP = 4,  /* declare the parameters */
    PF_Cmd_RENDER = 11        /* render the frame at current_time */
};

/* Error codes of commands and callbacks. */
enum {
    PF_Err_NONE = 0,
    PF_Err_OUT_OF_MEMORY = 4,
    PF_Err_INTERNAL_STRUCT_DAMAGED = 512, /* an internal failure of the plug-in */
    PF_Err_INVALID_INDEX = 513,
    PF_Err_BAD_CALLBACK_PARAM = 516       /* a call or suite the host could not serve */
};

/* Bits of PF_OutData.out_flags. */
enum {
    PF_OutFlag_NONE = 0,
    PF_OutFlag_DISPLAY_ERROR_MESSAGE = 0x100 /* the host shows return_msg */
};

/* Parameter types. */
enum {
    PF_Param_LAYER = 0,
    PF_Param_POINT = 6,
    PF_Param_FLOAT_SLIDER = 10
};

/* Layer parameter default: the layer the effect is applied to. */
enum { PF_LayerDefault_MYSELF = -1 };

/* Text field sizes, terminator included.  The host's string callbacks never
 * write more than these into the fields they are given. */
enum {
    PF_MAX_EFFECT_MSG_LEN = 255,
    PF_MAX_EFFECT_PARAM_NAME_LEN = 31
};

/* One pixel of a frame: 8 bits per channel, alpha first. */
typedef struct {
    uint8_t alpha, red, green, blue;
} PF_Pixel;

/* A frame (a "world"): `height` rows of `width` pixels, `rowbytes` apart, top
 * row first.  As a layer parameter, `data` is null when no layer is chosen. */
typedef struct {
    PF_Pixel* data;
    A_long rowbytes;
    A_long width;
    A_long height;
    A_long dephault; /* layer parameter: PF_LayerDefault_MYSELF or none (0) */
} PF_LayerDef;

typedef PF_LayerDef PF_EffectWorld;

typedef struct {
    A_long left, top, right, bottom;
} PF_Rect;

typedef struct {
    PF_Fixed x_value, y_value; /* 16.16 pixels, y counted down from the top */
    A_char restrict_bounds;    /* 1: the point stays inside the layer */
    PF_Fixed x_dephault, y_dephault;
} PF_PointDef;

typedef struct {
    PF_FpLong value;
    PF_FpShort valid_min, valid_max;   /* accepted values */
    PF_FpShort slider_min, slider_max; /* the slider's span */
    PF_FpShort dephault;
    A_short precision;     /* decimal places shown */
    A_short display_flags;
    A_u_long fs_flags;
    PF_FpShort curve_tolerance;
} PF_FloatSliderDef;

typedef union {
    PF_LayerDef ld;
    PF_PointDef td;
    PF_FloatSliderDef fs_d;
} PF_ParamDefUnion;

/* One parameter: its declaration (PF_Cmd_PARAMS_SETUP) or its value at a
 * time (a command's parameter array, a check-out). */
typedef struct {
    union {
        A_long id; /* the plug-in's identifier of the parameter */
    } uu;
    PF_ParamType param_type;
    A_char name[PF_MAX_EFFECT_PARAM_NAME_LEN + 1];
    PF_ParamDefUnion u;
} PF_ParamDef;

typedef PF_ParamDef* PF_ParamList[];

/* Interaction callbacks.  A checked-out parameter must be checked in. */
typedef struct {
    PF_Err (*checkout_param)(PF_ProgPtr effect_ref, PF_ParamIndex index, A_long what_time,
                             A_long time_step, A_u_long time_scale, PF_ParamDef* param);
    PF_Err (*checkin_param)(PF_ProgPtr effect_ref, PF_ParamDef* param);
    /* index -1 appends; the host copies what it needs before returning. */
    PF_Err (*add_param)(PF_ProgPtr effect_ref, PF_ParamIndex index, PF_ParamDef* def);
} PF_InteractCallbacks;

/* The host's string functions; each writes at most the size of the field it
 * is meant for (return_msg for sprintf, a parameter name for strcpy). */
typedef struct {
    int (*sprintf)(A_char* destination, const A_char* format, ...);
    A_char* (*strcpy)(A_char* destination, const A_char* source);
} PF_ANSICallbacks;

typedef struct {
    PF_ANSICallbacks ansi;
} PF_UtilCallbacks;

struct SPBasicSuite;

/* What the host tells the plug-in with every command. */
typedef struct {
    PF_InteractCallbacks inter;
    PF_UtilCallbacks* utils;
    PF_ProgPtr effect_ref;
    A_long appl_id;      /* four characters, the first in the top byte */
    A_long current_time; /* the frame to render, in units of 1/time_scale s */
    A_long time_step;    /* duration of one frame */
    A_long total_time;   /* duration of the layer */
    A_u_long time_scale;
    const struct SPBasicSuite* pica_basicP;
} PF_InData;

/* What the plug-in tells the host back. */
typedef struct {
    A_u_long my_version; /* see PF_VERSION */
    A_long num_params;
    A_long out_flags;
    A_char return_msg[PF_MAX_EFFECT_MSG_LEN + 1];
} PF_OutData;

/* Packed version: build in bits 0-8, stage 9-10, fix level 11-14,
 * subversion 15-18, version from bit 19. */
#define PF_VERSION(version, subversion, fix, stage, build)                                  \
    ((A_u_long)(((version) << 19) | ((subversion) << 15) | ((fix) << 11) | ((stage) << 9) | \
                (build)))

enum {
    PF_Stage_DEVELOP = 0
};

/* The plug-in's entry point: every command arrives here. */
typedef PF_Err (*PF_EntryPointFunc)(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data,
                                    PF_ParamDef* params[], PF_LayerDef* output, void* extra);

#ifdef __cplusplus
}
#endif

#endif
