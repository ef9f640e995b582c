// A plug-in library loaded the way the host loads it: by path, resolving
// every symbol (and every library it needs) at once, then finding its entry
// point by name.
#ifndef STANDIN_PLUGIN_MODULE_H
#define STANDIN_PLUGIN_MODULE_H

#include <memory>
#include <string>

#include "HostSDK/EffectTypes.h"

namespace standin {

class PluginModule {
public:
    // Null, with the loader's reason in *error, when the library or its entry
    // point cannot be loaded.
    static std::unique_ptr<PluginModule> Load(const std::string& path, std::string* error);
    ~PluginModule();
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;

    PF_EntryPointFunc Entry() const { return entry_; }

private:
    PluginModule(void* library, PF_EntryPointFunc entry) : library_(library), entry_(entry) {}
    void* library_;
    PF_EntryPointFunc entry_;
};

}  // namespace standin

#endif
