// Conversions between TIppiImage and the column-wise container TBitmap.
#include "IppiImage.h"

void TIppiImage::LoadFromBitmap(const TBitmap&) {}
void TIppiImage::StoreToBitmap(TBitmap&) const {}
