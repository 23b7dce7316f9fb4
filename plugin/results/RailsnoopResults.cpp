// Construction of the results object and the two table requests this
// analyzer has no rows for. Bubble and frame-table texts live in
// ResultStrings.cpp, the export in ExportFile.cpp.
#include "results/RailsnoopResults.h"

RailsnoopResults::RailsnoopResults(Railsnoop* analyzer) : analyzer(analyzer) {}

RailsnoopResults::~RailsnoopResults() = default;

// DCC has no packet or transaction rows of its own: the table says so
// instead of leaving a stale row.
void RailsnoopResults::BuildPacketTableText(U64, DisplayBase) {
    ClearResultStrings();
    AddResultString("not supported");
}

void RailsnoopResults::BuildTransactionTableText(U64, DisplayBase) {
    ClearResultStrings();
    AddResultString("not supported");
}
