/*
 * Obtains an analyzer's three entry points, either from a shared library opened with dlopen or as
 * function pointers handed in, and forwards calls to them. Either constructor throws HostError
 * when one is absent, so a constructed object has all three. The destructor closes the library, so
 * an analyzer has to go through DestroyAnalyzer before that, while its code is still mapped.
 */
#include "hostside/PluginLibrary.h"

#include <dlfcn.h>

#include "hostside/HostError.h"

namespace hostside {
namespace {

std::string LastLoaderError() {
    const char* error = dlerror();
    // dlerror returns null when no error is pending, and building a std::string from null is
    // undefined.
    return error == nullptr ? std::string("unknown loader error") : std::string(error);
}

template <typename Function>
Function Resolve(void* handle, const std::string& path, const char* name) {
    dlerror();  // clear an earlier error so a null result is judged on its own
    void* symbol = dlsym(handle, name);
    if (symbol == nullptr) {
        // The constructor is still running when this throws, so ~PluginLibrary will not run and
        // the handle is closed here. The reason is copied first because dlclose may replace the
        // loader's message.
        const std::string reason = LastLoaderError();
        dlclose(handle);
        throw HostError("plug-in library " + path + " does not export " + name + " (" + reason +
                        "): pass --plugin PATH with a library built by this project's `make`");
    }
    return reinterpret_cast<Function>(symbol);
}

}  // namespace

PluginLibrary::PluginLibrary(const std::string& libraryPath) : path(libraryPath) {
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        throw HostError("cannot load plug-in library " + path + ": " + LastLoaderError() +
                        ". Build the plug-in with `make`, or pass --plugin PATH");
    }
    createFn = Resolve<Analyzer* (*)()>(handle, path, "CreateAnalyzer");
    destroyFn = Resolve<void (*)(Analyzer*)>(handle, path, "DestroyAnalyzer");
    nameFn = Resolve<const char* (*)()>(handle, path, "GetAnalyzerName");
}

PluginLibrary::PluginLibrary(const std::string& name, Analyzer* (*create)(),
                             void (*destroy)(Analyzer*), const char* (*analyzerName)())
    : path(name), createFn(create), destroyFn(destroy), nameFn(analyzerName) {
    if (createFn == nullptr || destroyFn == nullptr || nameFn == nullptr) {
        throw HostError("built-in analyzer " + path +
                        " lacks an entry point: pass all three functions");
    }
}

PluginLibrary::~PluginLibrary() {
    if (handle != nullptr) dlclose(handle);
}

const char* PluginLibrary::AnalyzerName() const {
    const char* name = nameFn();
    return name == nullptr ? "" : name;
}

Analyzer* PluginLibrary::CreateAnalyzer() const {
    return createFn();
}

void PluginLibrary::DestroyAnalyzer(Analyzer* analyzer) const {
    destroyFn(analyzer);
}

}  // namespace hostside
