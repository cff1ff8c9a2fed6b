// The registry's rows, made from the module table: each procedure of a
// module is bound to the module's own record in the layer states, found by
// its type at compile time.
#include "shell/layer_registry.h"

#include <array>

#include "shell/layer_modules.h"
#include "shell/layer_names.h"

namespace kalv {
namespace {

// The procedure module M keeps in its field Field (K < 0) or in element K
// of that field (the prepare steps).
template <const auto& M, auto Field, int K>
constexpr auto ProcedureOf() {
  if constexpr (K < 0) {
    return M.*Field;
  } else {
    return (M.*Field)[K];
  }
}

// Binder<...>::Call runs that procedure, of the form R F(LayerContext&, S&,
// A...), on the S record of the layer states.
template <const auto& M, auto Field, int K, class Procedure>
struct Binder;
template <const auto& M, auto Field, int K, class R, class S, class... A>
struct Binder<M, Field, K, R (*)(LayerContext&, S&, A...)> {
  static R Call(LayerContext& c, LayerStates& states, A... a) {
    return ProcedureOf<M, Field, K>()(c, states.Get<S>(), a...);
  }
};

// The procedure bound to the layer states, or nullptr when the module leaves
// it out. (Whether a procedure is there is not a constant expression for
// every compiler setting, so the rows are made when first asked for.)
template <const auto& M, auto Field, int K = -1>
constexpr auto Bound() {
  using Procedure = decltype(ProcedureOf<M, Field, K>());
  using B = Binder<M, Field, K, Procedure>;
  return ProcedureOf<M, Field, K>() == nullptr ? nullptr : &B::Call;
}

template <const auto& M>
constexpr LayerRow RowOf() {
  using Module = std::remove_cvref_t<decltype(M)>;
  using S = typename Module::State;
  LayerRow r;
  r.id = M.id;
  r.name = LayerName(M.id);
  r.flag = M.flag;
  r.state = [](LayerStates& states) -> void* { return &states.Get<S>(); };
  r.prepare = {Bound<M, &Module::prepare, 0>(), Bound<M, &Module::prepare, 1>()};
  r.render = Bound<M, &Module::render>();
  r.pre_render = Bound<M, &Module::pre_render>();
  r.before_first_frame = Bound<M, &Module::before_first_frame>();
  r.timeline_end = Bound<M, &Module::timeline_end>();
  r.round_reset = Bound<M, &Module::round_reset>();
  r.after_round = Bound<M, &Module::after_round>();
  r.set_layer = Bound<M, &Module::set_layer>();
  r.release = Bound<M, &Module::release>();
  r.code = Bound<M, &Module::code>();
  r.desktop_picture = Bound<M, &Module::desktop_picture>();
  r.function_key = Bound<M, &Module::function_key>();
  r.target = M.target;
  return r;
}

template <const auto&... M>
constexpr std::array<LayerRow, sizeof...(M)> RowsOf(ModuleList<M...>) {
  return {RowOf<M>()...};
}

const std::array<LayerRow, kModuleCount>& Rows() {
  static const std::array<LayerRow, kModuleCount> rows = RowsOf(LayerModules{});
  return rows;
}

constexpr bool EveryModuleNamed() {
  for (const int32_t id : LayerModules::kIds) {
    if (LayerName(id)[0] == '\0') return false;
  }
  return true;
}
static_assert(EveryModuleNamed(), "every module's id has a name in shell/layer_names.h");

}  // namespace

LayerStateStore::LayerStateStore() : states_(std::make_unique<LayerStates>()) {}
LayerStateStore::~LayerStateStore() = default;

std::span<const LayerRow> LayerRegistry() { return Rows(); }

const LayerRow* FindLayerRow(int32_t id) {
  if (id >= 0 && id < kModuleCount - 1) return &Rows()[static_cast<size_t>(id)];
  if (id == kLateEffectId) return &Rows().back();
  return nullptr;
}

bool LayerEnabled(const LayerContext& c, const LayerRow& row) {
  return row.flag == nullptr || c.settings.*row.flag != 0;
}

}  // namespace kalv
