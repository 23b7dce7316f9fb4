// Text archive of settings values. Values are written one after the other
// and read back in the same order.
//
// A failed extraction returns false and leaves its target unchanged.
#pragma once

#include <memory>

#include "analyzer/AnalyzerExport.h"
#include "analyzer/Channel.h"

class ArchiveText;

class ANALYZER_API SimpleArchive {
public:
    SimpleArchive();
    SimpleArchive(const SimpleArchive&) = delete;
    SimpleArchive& operator=(const SimpleArchive&) = delete;
    ~SimpleArchive();

    void SetString(const char* archiveString);
    const char* GetString();

    bool operator<<(const Channel& channel);
    bool operator<<(bool value);
    bool operator>>(Channel& channel);
    bool operator>>(bool& value);

private:
    std::unique_ptr<ArchiveText> text;
};
