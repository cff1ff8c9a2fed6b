// The layers' own records, owned by the engine: one record of each state
// type the module table names (shell/layer_modules.h).
#pragma once

#include <memory>

namespace kalv {

// One record of each layer's state type, reached by type at compile time;
// modules naming the same type share one record (shell/layer_modules.h).
struct LayerStates;

// The engine's layer records, kept behind a pointer so that the engine's
// header does not depend on every layer's.
class LayerStateStore {
 public:
  LayerStateStore();  // one fresh record of each state type
  ~LayerStateStore();
  LayerStateStore(const LayerStateStore&) = delete;
  LayerStateStore& operator=(const LayerStateStore&) = delete;

  LayerStates& operator*() const { return *states_; }
  // The record of type S; shell/layer_modules.h defines it, so a file that
  // calls it includes that header.
  template <class S>
  S& Get() const;

 private:
  std::unique_ptr<LayerStates> states_;
};

}  // namespace kalv
