// Base of a plug-in's results: the store of frames and markers the worker
// thread adds during a run, and the list of result strings a text request
// fills. Frames and markers become visible to readers on CommitResults.
#pragma once

#include <memory>

#include "analyzer/AnalyzerExport.h"
#include "analyzer/AnalyzerTypes.h"
#include "analyzer/Channel.h"
#include "analyzer/Frame.h"

class ResultsStore;

class ANALYZER_API AnalyzerResults {
public:
    AnalyzerResults();
    AnalyzerResults(const AnalyzerResults&) = delete;
    AnalyzerResults& operator=(const AnalyzerResults&) = delete;
    virtual ~AnalyzerResults();

    virtual void BuildBubbleText(U64 frameIndex, Channel& channel, DisplayBase displayBase) = 0;
    virtual void WriteExportFile(const char* file, DisplayBase displayBase, U32 exportTypeUserId) = 0;
    virtual void BuildFrameTableText(U64 frameIndex, DisplayBase displayBase) = 0;
    virtual void BuildPacketTableText(U64 packetId, DisplayBase displayBase) = 0;
    virtual void BuildTransactionTableText(U64 transactionId, DisplayBase displayBase) = 0;

    void AddChannelBubblesWillAppearOn(const Channel& channel);

    // Appends a frame; returns its index. Readers see it after CommitResults.
    U64 AddFrame(const Frame& frame);
    void AddMarker(U64 sample, MarkerType markerType, const Channel& channel);
    void CommitResults();

    U64 GetNumFrames() const;
    // A copy of a committed frame; an index outside the store gives an empty frame.
    Frame GetFrame(U64 frameIndex) const;

    void ClearResultStrings();
    // Joins the non-null pieces, in order, into one result string.
    void AddResultString(const char* str1, const char* str2 = nullptr, const char* str3 = nullptr,
                         const char* str4 = nullptr, const char* str5 = nullptr,
                         const char* str6 = nullptr);

protected:
    // Reports export progress; true when the user has cancelled the export.
    bool UpdateExportProgressAndCheckForCancel(U64 completedFrames, U64 totalFrames);

private:
    friend class ResultsAccess;
    std::unique_ptr<ResultsStore> store;
};
