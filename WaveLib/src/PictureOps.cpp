// Resize, rotations and replicated-border crop of TIppiImage.
#include "IppiImage.h"

void TIppiImage::ResizeBy(TIppiImage&, double, int) const {}
void TIppiImage::RotateAboutCentre(TIppiImage&, double) const {}
void TIppiImage::RotateAbout(TIppiImage&, double, double, double) const {}
void TIppiImage::CropReplicateBorder(TIppiImage&, int32_t, int32_t, int32_t, int32_t,
                                     bool) const {}
