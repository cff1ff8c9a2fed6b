// The setup dialog as a GTK 3 window: a small utility window without a
// task-bar button, centred, its controls at fixed places in a 300 x 119
// client area. Tab moves between the controls and Space toggles them;
// Enter starts (a focused button is pressed instead) and Escape cancels.
#include <gtk/gtk.h>

#include "platform/desktop/setup_window.h"

namespace kalv {
namespace {

// The state the signal handlers share, passed to them as user data. It lives on RunSetupWindow's
// stack and points at the caller's objects, so no signal or timer may use it after that function
// returns.
struct Dialog {
  const SetupWindowHandler* handler = nullptr;
  const std::function<bool()>* quit_requested = nullptr;
  GtkWidget* window = nullptr;
  GtkWidget* list = nullptr;
  GtkWidget* windowed = nullptr;
  GtkWidget* low_quality = nullptr;
  bool applying = false;  // controls set from a view report no events
  bool done = false;
  SetupWindowEvent last = SetupWindowEvent::Start;
};

// Writes a view into the controls. GTK emits "toggled" and "changed" from inside these setters, so
// without `applying` each change would re-enter Report and call the handler again.
void Show(Dialog& d, const SetupWindowView& v) {
  d.applying = true;
  gtk_combo_box_set_active(GTK_COMBO_BOX(d.list), v.selected);
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(d.windowed), v.windowed);
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(d.low_quality), v.low_quality);
  gtk_widget_set_sensitive(d.low_quality, v.low_quality_enabled);
  d.applying = false;
}

// The single path from the controls to the caller: the handler gets the event and its answer is
// shown at once. Close, Cancel and Start also go through the handler before they end the dialog,
// and later events are dropped.
void Report(Dialog& d, SetupWindowEvent event) {
  if (d.applying || d.done) return;
  // GTK gives -1 here when no entry is active, as with an empty list.
  const int selected = gtk_combo_box_get_active(GTK_COMBO_BOX(d.list));
  Show(d, (*d.handler)(event, selected));
  if (event == SetupWindowEvent::Close || event == SetupWindowEvent::Cancel || event == SetupWindowEvent::Start) {
    d.done = true;
    d.last = event;
  }
}

void OnWindowed(GtkToggleButton*, gpointer d) { Report(*static_cast<Dialog*>(d), SetupWindowEvent::Windowed); }
void OnLowQuality(GtkToggleButton*, gpointer d) { Report(*static_cast<Dialog*>(d), SetupWindowEvent::LowQuality); }
void OnSelected(GtkComboBox*, gpointer d) { Report(*static_cast<Dialog*>(d), SetupWindowEvent::Selected); }
void OnCancel(GtkButton*, gpointer d) { Report(*static_cast<Dialog*>(d), SetupWindowEvent::Cancel); }
void OnStart(GtkButton*, gpointer d) { Report(*static_cast<Dialog*>(d), SetupWindowEvent::Start); }
gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer d) {
  Report(*static_cast<Dialog*>(d), SetupWindowEvent::Close);
  return TRUE;  // the window is destroyed below, once the loop has ended
}
// Runs on the timer. Once the dialog is done it returns G_SOURCE_REMOVE, which destroys the timer
// source, so RunSetupWindow cannot assume that its id still exists.
gboolean OnQuitCheck(gpointer data) {
  Dialog& d = *static_cast<Dialog*>(data);
  if (d.quit_requested && (*d.quit_requested)()) Report(d, SetupWindowEvent::Close);
  return d.done ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
}

// Sees each key before the window's own handling. TRUE consumes the key; FALSE passes it on, which
// is how Tab and Space keep working.
gboolean OnKey(GtkWidget* window, GdkEventKey* key, gpointer data) {
  Dialog& d = *static_cast<Dialog*>(data);
  if (key->keyval == GDK_KEY_Escape) {
    Report(d, SetupWindowEvent::Cancel);
    return TRUE;
  }
  if (key->keyval == GDK_KEY_Return || key->keyval == GDK_KEY_KP_Enter) {
    // A check box is a toggle button and so also a GtkButton. The second test excludes it, so
    // Enter on a check box starts the dialog and only plain buttons such as Cancel are pressed.
    if (GTK_IS_BUTTON(gtk_window_get_focus(GTK_WINDOW(window))) &&
        !GTK_IS_TOGGLE_BUTTON(gtk_window_get_focus(GTK_WINDOW(window)))) {
      return FALSE;  // the focused button is pressed
    }
    Report(d, SetupWindowEvent::Start);
    return TRUE;
  }
  return FALSE;
}

// The controls' places are fixed, so the dialog keeps to a small dialog font
// and slim buttons that fit them.
void UseCompactStyle(GtkWidget* window) {
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css,
                                  "* { font-size: 8pt; }"
                                  "button, combobox button { padding: 0 4px; min-height: 0; }"
                                  "checkbutton { padding: 0; }",
                                  -1, nullptr);
  // The provider is added to the whole screen, so it styles every GTK widget this process shows
  // there, not just this window. The screen keeps its own reference, which is why ours is dropped
  // next.
  gtk_style_context_add_provider_for_screen(gtk_widget_get_screen(window), GTK_STYLE_PROVIDER(css),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);
}

// The size request is a minimum: a control whose content needs more room grows beyond it and may
// overlap its neighbours.
GtkWidget* Place(GtkWidget* fixed, GtkWidget* w, int x, int y, int width, int height) {
  gtk_widget_set_size_request(w, width, height);
  gtk_fixed_put(GTK_FIXED(fixed), w, x, y);
  return w;
}

GtkWidget* FlatButton(const char* text) {
  GtkWidget* b = gtk_button_new_with_label(text);
  gtk_button_set_relief(GTK_BUTTON(b), GTK_RELIEF_NONE);
  return b;
}

}  // namespace

bool RunSetupWindow(const SetupWindowSpec& spec, const SetupWindowHandler& handler, SetupWindowEvent& last) {
  // Unlike gtk_init, this returns when no display can be opened instead of ending the process.
  if (!gtk_init_check(nullptr, nullptr)) return false;
  Dialog d;
  d.handler = &handler;
  // Left null for an empty function, since calling one would throw.
  if (spec.quit_requested) d.quit_requested = &spec.quit_requested;
  d.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(d.window);
  gtk_window_set_title(window, spec.title.c_str());
  gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_UTILITY);
  gtk_window_set_skip_taskbar_hint(window, TRUE);
  gtk_window_set_skip_pager_hint(window, TRUE);
  gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  gtk_window_set_resizable(window, FALSE);

  UseCompactStyle(d.window);
  GtkWidget* fixed = gtk_fixed_new();
  gtk_widget_set_size_request(fixed, 300, 119);
  gtk_container_add(GTK_CONTAINER(d.window), fixed);
  Place(fixed, gtk_frame_new("Setup"), 10, 7, 281, 108);
  GtkWidget* label = gtk_label_new("Screen Resolution:");
  gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
  Place(fixed, label, 20, 33, 100, 20);
  d.list = gtk_combo_box_text_new();
  for (const std::string& item : spec.items) gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(d.list), item.c_str());
  Place(fixed, d.list, 120, 30, 160, 24);
  d.windowed = Place(fixed, gtk_check_button_new_with_label("Windowed"), 20, 60, 80, 20);
  d.low_quality = Place(fixed, gtk_check_button_new_with_label("Low Quality"), 20, 80, 80, 20);
  GtkWidget* cancel = Place(fixed, FlatButton("Cancel"), 120, 75, 70, 22);
  GtkWidget* start = Place(fixed, FlatButton("Start"), 208, 75, 70, 22);
  // The entries must already be in the list, because an index can only be selected once its row
  // exists.
  Show(d, spec.view);

  g_signal_connect(d.windowed, "toggled", G_CALLBACK(OnWindowed), &d);
  g_signal_connect(d.low_quality, "toggled", G_CALLBACK(OnLowQuality), &d);
  g_signal_connect(d.list, "changed", G_CALLBACK(OnSelected), &d);
  g_signal_connect(cancel, "clicked", G_CALLBACK(OnCancel), &d);
  g_signal_connect(start, "clicked", G_CALLBACK(OnStart), &d);
  g_signal_connect(d.window, "delete-event", G_CALLBACK(OnDelete), &d);
  g_signal_connect(d.window, "key-press-event", G_CALLBACK(OnKey), &d);

  gtk_widget_show_all(d.window);
  // Start has the focus at first, so Enter or Space presses it straight away.
  gtk_widget_grab_focus(start);
  // The loop below blocks until something happens; this timer wakes it ten times a second so a
  // quit request is noticed without any input.
  const guint quit_check = g_timeout_add(100, OnQuitCheck, &d);
  while (!d.done) gtk_main_iteration();
  // The timer must not outlive `d`. If OnQuitCheck has already removed it, g_source_remove would
  // log a warning about an unknown id, so the id is looked up first.
  if (g_main_context_find_source_by_id(nullptr, quit_check) != nullptr) g_source_remove(quit_check);
  // OnDelete keeps GTK from destroying the window, so every way of ending comes here. Draining the
  // pending events afterwards lets it disappear from the screen before the caller continues.
  gtk_widget_destroy(d.window);
  while (gtk_events_pending()) gtk_main_iteration();
  last = d.last;
  return true;
}

}  // namespace kalv
