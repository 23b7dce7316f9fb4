// Hands the frames and markers of a run to a writer as the plug-in adds
// them, in the order it added them, while the run may still be going on.
#pragma once

#include "app/ResultWriter.h"
#include "app/Summary.h"
#include "hostside/AnalyzerSession.h"
#include "packets/PacketAssembler.h"

namespace app {

class ResultPump {
public:
    ResultPump(hostside::AnalyzerSession& session, ResultWriter& writer, DisplayBase base);

    // Passes on everything added since the last call.
    void Drain();
    // The run is over: passes on a packet left open, as broken.
    void Finish();
    const Summary& Totals() const { return totals; }
    Summary& Totals() { return totals; }

private:
    FrameView ViewOf(U64 index);
    void Pass(const FrameView& view);
    void Pass(const hostside::Marker& marker);

    hostside::AnalyzerSession& session;
    ResultWriter& writer;
    DisplayBase base;
    U64 framesDone = 0;
    U64 markersDone = 0;
    Summary totals;
    packets::PacketAssembler assembler;
};

}  // namespace app
