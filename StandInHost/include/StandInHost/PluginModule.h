// A plug-in library loaded the way the host loads it: first its effect
// declaration is read from the library file, then the library is loaded,
// resolving every symbol (and every library it needs) at once, and the entry
// point that the declaration names is found in it.
#ifndef STANDIN_PLUGIN_MODULE_H
#define STANDIN_PLUGIN_MODULE_H

#include <memory>
#include <string>
#include <utility>

#include "HostSDK/EffectTypes.h"

namespace standin {

class PluginModule {
public:
    // Null, with a one-line reason in *error, when the library carries no
    // sound effect declaration (it is then not loaded at all), cannot be
    // loaded, or does not itself export the entry point its declaration
    // names.
    static std::unique_ptr<PluginModule> Load(const std::string& path, std::string* error);
    ~PluginModule();
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;

    PF_EntryPointFunc Entry() const { return entry_; }
    // The effect's name from the declaration.
    const std::string& EffectName() const { return effectName_; }

private:
    PluginModule(void* library, PF_EntryPointFunc entry, std::string effectName)
        : library_(library), entry_(entry), effectName_(std::move(effectName)) {}
    void* library_;
    PF_EntryPointFunc entry_;
    std::string effectName_;
};

}  // namespace standin

#endif
