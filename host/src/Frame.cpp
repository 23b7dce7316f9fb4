/*
 * A default frame has zero in all six of these fields.
 */
#include "analyzer/Frame.h"

Frame::Frame()
    : startSample(0), endSample(0), dataValue(0), frameKind(0), typeTag(0), frameFlags(0) {}
