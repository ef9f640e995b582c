/*
 * Releases an interpolator's owned table; its vectors then free themselves.
 */
#include "Interpolator.h"

TInterpolator::~TInterpolator() {
    // delete[] on a null table does nothing.
    delete[] table;
}
