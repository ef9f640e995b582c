/* quindoWaveLib: a water surface on which drops keep falling, and the render
 * that bends and shades a video frame lying under it.
 *
 * Frames are 8-bit pixels of four bytes (alpha, red, green, blue), rows a
 * caller-given number of bytes apart, top row first.  Every function returns
 * 0 on success; Filter_ProcessFrame returns -1 when it refuses a frame, and
 * then writes nothing.
 *
 * The engine keeps one surface for the whole process.  None of these
 * functions may run concurrently with another. */
#ifndef QUINDO_WAVE_LIB_H
#define QUINDO_WAVE_LIB_H

#if defined(_WIN32)
#  if defined(QUINDO_WAVE_LIB_BUILD)
#    define QUINDO_WAVE_API __declspec(dllexport)
#  else
#    define QUINDO_WAVE_API __declspec(dllimport)
#  endif
#else
#  define QUINDO_WAVE_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Writes the settings of the frame at `offset` (0: the frame being rendered,
 * -1: the one before it).  Drop x and y are pixel coordinates in 16.16 fixed
 * point, y counted down from the top row.  Must write all eight outputs on
 * every call, also when it returns -1. */
typedef int (*GetFrameParams)(void* context, int offset, float* dropX, float* dropY,
                              float* density, float* strength, float* viscosity,
                              float* tension, float* resistance, float* inertia);

/* Gives the source layer's frame at `offset` and a handle to release it.
 * Accepted by Filter_ProcessFrame, never called. */
typedef int (*GetLayerFrame)(void* context, int offset, int* width, int* height,
                             int* rowBytes, void** pixels, void** handle);

/* Releases a frame given by GetLayerFrame.  Accepted, never called. */
typedef int (*ReleaseLayerFrame)(void* context, void* handle);

/* Marks the engine as having simulated no frame, so that the next
 * Filter_SetParameters lays the surface at rest. */
QUINDO_WAVE_API int Filter_InitPlugin(void);

/* Stores the frame size and the settings of the frame about to be rendered.
 * Settings are 0..1 except the drop point (16.16 pixels, y down).  rowBytes
 * and density are accepted and unused. */
QUINDO_WAVE_API int Filter_SetParameters(int width, int height, int rowBytes, float dropX,
                                         float dropY, float density, float strength,
                                         float viscosity, float tension, float resistance,
                                         float inertia, float light);

/* Brings the surface to `frameIndex` (one step when it follows the last frame
 * rendered, otherwise a replay from the initial surface, calling getParams
 * once per step) and renders `source` into `destination` with alpha 255.
 * Returns -1, having read, written and called nothing, when width or height
 * differ from the last Filter_SetParameters or the frame cannot be handled
 * (null buffers, a row stride below 4 x width, a size of 0 or less, a frame
 * too large to hold, or a replay of more than 2^20 steps). */
QUINDO_WAVE_API int Filter_ProcessFrame(const unsigned char* source, unsigned char* destination,
                                        int sourceRowBytes, int destinationRowBytes, int width,
                                        int height, GetLayerFrame getLayer,
                                        ReleaseLayerFrame releaseLayer, GetFrameParams getParams,
                                        void* context, int frameIndex, int frameCount);

/* Does nothing; the engine's storage lives until the library unloads. */
QUINDO_WAVE_API int Filter_FinalizePlugin(void);

#ifdef __cplusplus
}
#endif

#endif
