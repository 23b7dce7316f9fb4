// The list of strings the plug-in adds for one text request (a bubble, a
// table row). Requests come once a frame, so the list keeps its strings'
// memory across them: clearing only forgets how many are in use, and a new
// string is written over an old one's storage.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

class ResultStringList {
public:
    void Clear() { used = 0; }
    // The pieces joined into one string; null pieces are left out.
    void Add(std::initializer_list<const char*> pieces) {
        if (used == texts.size()) texts.emplace_back();
        std::string& text = texts[used++];
        text.clear();
        for (const char* piece : pieces) {
            if (piece != nullptr) text += piece;
        }
    }
    std::span<const std::string> Strings() const { return {texts.data(), used}; }
    bool Empty() const { return used == 0; }
    const std::string& Last() const { return texts[used - 1]; }
    std::vector<std::string> Copy() const { return {texts.begin(), texts.begin() + used}; }

private:
    std::vector<std::string> texts;
    std::size_t used = 0;
};
