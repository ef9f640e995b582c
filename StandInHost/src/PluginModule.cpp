#include "StandInHost/PluginModule.h"

#include <dlfcn.h>

namespace standin {

namespace {

std::string LoaderError() {
    const char* reason = dlerror();
    return reason != nullptr ? reason : "unknown loader error";
}

}  // namespace

std::unique_ptr<PluginModule> PluginModule::Load(const std::string& path, std::string* error) {
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        *error = LoaderError();
        return nullptr;
    }
    void* entry = dlsym(library, "EntryPointFunc");
    if (entry == nullptr) {
        *error = LoaderError();
        dlclose(library);
        return nullptr;
    }
    return std::unique_ptr<PluginModule>(
        new PluginModule(library, reinterpret_cast<PF_EntryPointFunc>(entry)));
}

PluginModule::~PluginModule() {
    dlclose(library_);
}

}  // namespace standin
