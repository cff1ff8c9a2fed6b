// The plugin module's exports as the function-key entries reach them. The
// shell fills the record from its plugin record: with no plugin module
// loaded (none in the description, or not allowed to run) `find` finds
// nothing, so no export is ever called.
#pragma once

namespace kalv {

struct PluginExports {
  void* owner = nullptr;
  // The address of export `name`, or nullptr.
  void* (*find)(void* owner, const char* name) = nullptr;
  // Calls an export that `find` returned, with one text argument.
  void (*call)(void* owner, void* address, const char* argument) = nullptr;
};

inline void* FindPluginExport(const PluginExports& p, const char* name) {
  return p.find != nullptr ? p.find(p.owner, name) : nullptr;
}

// False when there is nothing to call.
inline bool CallPluginExport(const PluginExports& p, void* address, const char* argument) {
  if (address == nullptr || p.call == nullptr) return false;
  p.call(p.owner, address, argument);
  return true;
}

}  // namespace kalv
