// The result-string list a text request on this thread fills. Text requests
// come from the host's reader, one at a time, into the store's own list; the
// text workers (BatchTexts) build the texts of several frames at once, each
// into a list of its own, which a ThreadStrings scope puts in place for the
// requests made on its thread.
#pragma once

#include "ResultStringList.h"

class ThreadStrings {
public:
    explicit ThreadStrings(ResultStringList& list) : before(current) { current = &list; }
    ~ThreadStrings() { current = before; }
    ThreadStrings(const ThreadStrings&) = delete;
    ThreadStrings& operator=(const ThreadStrings&) = delete;

    // The list of this thread's scope, or fallback (the store's) outside one.
    static ResultStringList& Active(ResultStringList& fallback) {
        return current != nullptr ? *current : fallback;
    }

private:
    ResultStringList* before;
    static thread_local ResultStringList* current;
};
