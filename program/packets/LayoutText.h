// The layout block after the summary: one line per loco, accessory output and
// CV, in address order.
//
//   layout:
//     loco 2                speed 12/28 forward; F0 on, F1-F4 off
//     accessory 140         decoder 35 pair 3: output 0 on
//     loco 3                CV1 = 3 (written)
#pragma once

#include <ostream>

#include "packets/Layout.h"

namespace packets {

void PrintLayout(const Layout& layout, std::ostream& out);

}  // namespace packets
