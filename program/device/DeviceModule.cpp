/*
 * Defers loading the device library until a caller first needs it, then forwards calls through two
 * function pointers looked up by name. The path is worked out from the running executable, the
 * library is opened, and both pointers are resolved before either is used. They are held in one
 * static record behind a mutex, so concurrent first calls load the library once.
 */
#include "device/DeviceModule.h"

#include <dlfcn.h>

#include <filesystem>
#include <mutex>

#include "capture/CaptureError.h"

namespace device {
namespace {

// Both pointers are set or both are null, as Module stores them together.
struct Entries {
    OpenDeviceEntry open = nullptr;
    ListDevicesEntry list = nullptr;
};

std::string LoaderError() {
    // dlerror clears the message it returns, so it is called once and the result held; a second
    // call would give null.
    const char* error = dlerror();
    return error == nullptr ? std::string("unknown loader error") : std::string(error);
}

// Beside the program in the build folder; installed, in lib/railsnoop/
// beside bin/ (where the plug-in is too).
std::filesystem::path ModulePath() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return kDeviceModuleFile;
    const std::filesystem::path beside = self.parent_path() / kDeviceModuleFile;
    const std::filesystem::path installed =
        self.parent_path().parent_path() / "lib" / "railsnoop" / kDeviceModuleFile;
    // The copy beside the program wins if both exist. For /usr/local/bin/railsnoop the other
    // candidate lies in /usr/local/lib/railsnoop/. With neither present, the path beside the
    // program is returned and Load names it in its error.
    if (!std::filesystem::exists(beside, error) && std::filesystem::exists(installed, error)) {
        return installed;
    }
    return beside;
}

void* Load(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        throw capture::CaptureError(
            "devices need railsnoop's device support " + path.string() +
            ", which is not there: build it with `make` (it is built beside the program), or "
            "install railsnoop again with `make install` (it goes to lib/railsnoop/)");
    }
    // RTLD_NOW makes an unresolved function fail here, where it can be reported, and not at its
    // first call. RTLD_LOCAL keeps the library's symbols out of later lookups by other libraries.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle != nullptr) return handle;
    const std::string reason = LoaderError();
    if (reason.find("libsigrok") != std::string::npos) {
        throw capture::CaptureError("devices need libsigrok, which cannot be loaded (" + reason +
                                    "): install it (on Debian: apt-get install libsigrok4)");
    }
    throw capture::CaptureError("cannot load railsnoop's device support " + path.string() + ": " +
                                reason + ". Build it again with `make`");
}

// The cast cannot check the signature: Entry must match the function exported under that name.
template <typename Entry>
Entry Resolve(void* handle, const std::filesystem::path& path, const char* name) {
    dlerror();  // clear an earlier error so a null result is judged on its own
    void* symbol = dlsym(handle, name);
    if (symbol == nullptr) {
        throw capture::CaptureError("railsnoop's device support " + path.string() + " lacks " +
                                    name + " (" + LoaderError() +
                                    "): it is from another build; build it again with `make`");
    }
    return reinterpret_cast<Entry>(symbol);
}

// Loaded once and kept to the end: the readers it made run its code. A
// failure is told again on each call.
const Entries& Module() {
    static std::mutex mutex;
    static Entries entries;
    const std::lock_guard<std::mutex> lock(mutex);
    if (entries.open == nullptr) {
        const std::filesystem::path path = ModulePath();
        void* handle = Load(path);
        Entries found;
        try {
            found.open = Resolve<OpenDeviceEntry>(handle, path, kOpenDeviceName);
            found.list = Resolve<ListDevicesEntry>(handle, path, kListDevicesName);
        } catch (...) {
            dlclose(handle);
            throw;
        }
        // Stored only once both lookups succeeded, so a non-null open means the record is
        // complete; after a failure the next call starts over.
        entries = found;
    }
    return entries;
}

}  // namespace

std::unique_ptr<capture::CaptureReader> OpenDeviceReader(const DeviceRequest& request) {
    return std::unique_ptr<capture::CaptureReader>(Module().open(request));
}

int ShowDevices(const std::string& driverSpec, std::ostream& out, std::ostream& err) {
    return Module().list(driverSpec, out, err);
}

}  // namespace device
