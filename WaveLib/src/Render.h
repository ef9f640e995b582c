// The displacement render: turns the surface into the output picture.
#pragma once

#include "IppiImage.h"

// Frame sizes the engine can hold: positive, and small enough that every
// picture of the frame (the largest is a displacement field of
// (W + 1) x (H + 1) floats) has a byte count that fits in 32 bits.
bool FrameSizeFits(int width, int height);

// Node displacements from rest into gDispX and gDispY (101 x 81), with the
// outer ring of nodes held at zero: the first stage of every render.
void StoreNodeDisplacements();

// The upscale factors W / 100 and H / 80, each rounded to a float: W = 720
// gives 7.1999998, and one column fewer is written than the field has.
double FieldFactorX();
double FieldFactorY();

// The reference render.  Renders the surface over `sourceImage` (format 1, gImageWidth x
// gImageHeight) into gOutputImage, rewriting gDispX, gDispY and the two
// per-pixel displacement fields.  Expects gDispX and gDispY to be 101 x 81
// and gOutputImage the frame's size.  Returns false, with gOutputImage
// unchanged, when a displacement field cannot be allocated.
bool RenderFrame(const TIppiImage& sourceImage);

// The last stage of the render: every output pixel of gOutputImage from the
// source pixel at its place less the field displacements, clamped into the
// picture, darkened by k = 1 - gLightGain * |t|^(1/4) where t sums the
// displacement actually applied, channels kept within 1..255.  Reads
// gDispXField and gDispYField, (W + 1) x (H + 1).
void ResampleAndShade(const TIppiImage& sourceImage);
