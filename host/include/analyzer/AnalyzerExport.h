// Symbol visibility for the analyzer library and for plug-ins.
//
// ANALYZER_API marks the analyzer library's own classes and helpers: exported
// while the library itself is built (ANALYZER_BUILDING_LIBRARY), imported by
// everything that links it.
// PLUGIN_API marks what a plug-in exports to the host: its entry points and
// its analyzer class.
#pragma once

#if defined(_WIN32)
#if defined(ANALYZER_BUILDING_LIBRARY)
#define ANALYZER_API __declspec(dllexport)
#else
#define ANALYZER_API __declspec(dllimport)
#endif
#define PLUGIN_API __declspec(dllexport)
#else
#define ANALYZER_API __attribute__((visibility("default")))
#define PLUGIN_API __attribute__((visibility("default")))
#endif
