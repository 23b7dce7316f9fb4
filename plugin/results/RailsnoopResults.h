// The analyzer's results store as the host sees it: frames and markers kept
// by the base, and the texts and export file built from them on request.
#pragma once

#include "analyzer/AnalyzerResults.h"

class Railsnoop;

class RailsnoopResults : public AnalyzerResults {
public:
    explicit RailsnoopResults(Railsnoop* analyzer);
    ~RailsnoopResults() override;

    void BuildBubbleText(U64 frameIndex, Channel& channel, DisplayBase displayBase) override;
    void WriteExportFile(const char* file, DisplayBase displayBase, U32 exportTypeUserId) override;
    void BuildFrameTableText(U64 frameIndex, DisplayBase displayBase) override;
    void BuildPacketTableText(U64 packetId, DisplayBase displayBase) override;
    void BuildTransactionTableText(U64 transactionId, DisplayBase displayBase) override;

protected:
    Railsnoop* analyzer;
};
