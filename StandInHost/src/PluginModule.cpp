/*
 * Loads a plug-in library only after its effect declaration resource has been read from the file
 * and parsed, so a file without a usable declaration is never handed to the dynamic loader. The
 * library is then opened with every symbol bound at once, and the entry point the declaration
 * names must be defined in the library itself. The returned module owns the handle and closes it
 * when destroyed.
 */
#include "StandInHost/PluginModule.h"

#include <dlfcn.h>
#include <link.h>

#include <vector>

#include "HostSDK/Resources.h"
#include "ShownText.h"
#include "StandInHost/EffectDeclaration.h"
#include "StandInHost/LibraryResource.h"

namespace standin {

namespace {

std::string LoaderError() {
    const char* reason = dlerror();
    // dlerror gives null when no reason is pending.
    return reason != nullptr ? reason : "unknown loader error";
}

// dlsym also finds a name in the libraries that `library` needs (the C
// library among them); the entry point must be the plug-in's own.
bool DefinedIn(void* library, void* symbol) {
    link_map* own = nullptr;
    link_map* holder = nullptr;
    Dl_info info;
    // Compares the library's link map with that of the object holding the symbol; either query
    // failing counts as not defined.
    return dlinfo(library, RTLD_DI_LINKMAP, &own) == 0 &&
           dladdr1(symbol, &info, reinterpret_cast<void**>(&holder), RTLD_DL_LINKMAP) != 0 &&
           holder != nullptr && holder == own;
}

}  // namespace

std::unique_ptr<PluginModule> PluginModule::Load(const std::string& path, std::string* error) {
    std::vector<uint8_t> resource;
    EffectDeclaration declaration;
    std::string reason;
    const ResourceId wanted{PF_DECLARATION_TYPE, PF_DECLARATION_ID, PF_DECLARATION_LANGUAGE};
    if (!ReadLibraryResource(path, wanted, &resource, &reason) ||
        !ParseEffectDeclaration(resource, &declaration, &reason)) {
        *error = path + ": " + reason;
        return nullptr;
    }

    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        *error = LoaderError();
        return nullptr;
    }
    void* entry = dlsym(library, declaration.entryPoint.c_str());
    if (entry == nullptr || !DefinedIn(library, entry)) {
        dlerror(); // clears the loader's pending reason
        *error = path + ": does not export the entry point \"" + Shown(declaration.entryPoint) +
                 "\" that its declaration names";
        // No module will own the handle, so it is closed here.
        dlclose(library);
        return nullptr;
    }
    return std::unique_ptr<PluginModule>(new PluginModule(
        library, reinterpret_cast<PF_EntryPointFunc>(entry), std::move(declaration.name)));
}

PluginModule::~PluginModule() {
    dlclose(library_);
}

}  // namespace standin
