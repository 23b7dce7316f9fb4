// The logic analyzers libsigrok finds, with their channels and sample rates,
// and when it finds none, why it may not.
#pragma once

#include <ostream>
#include <string>

namespace device {

// Lists the devices of one driver ("driver[:key=value]..."), or of every
// logic analyzer driver but demo when driverSpec is empty, on `out`; when none
// is found, says why on `err`. 0 when a device was found, 1 when none.
int ListDevices(const std::string& driverSpec, std::ostream& out, std::ostream& err);

}  // namespace device
