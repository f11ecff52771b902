#pragma once
// The settings as one table: a row names how the library stores the setting (its key, what a missing row reads
// as, how the stored text reads), the window property that shows it, the window callback that carries a change,
// the handler of that change, the row of the settings page that raises it and the page's name for it. Start-up
// reads the rows into the window in table order and connects each callback to its row's handler. A new setting is
// its stored form (library/settings.h), a row here, its property and callback on MainWindow, and its row on the
// page.
//
// A change is queued to the library writer: the window shows the user's choice at once and keeps it while the
// write waits for a lock; a write that fails says so in the notice (apply_setting_written).

#include <array>
#include <functional>
#include <string_view>
#include <variant>

#include "core/main_window/main_window.h"
#include "library/position_saver.h"
#include "library/settings.h"

namespace brisquelle {

// What the settings' handlers work with. UI thread.
struct SettingsContext {
    MainWindow& window;
    const LibraryConnection& library;
    PositionSaverHandle& writer;
    std::function<bool()> guard;  // whether a callback may act now
};

struct SettingRow;

// The window callback of a setting: a switch's new state, or the index of a choice.
using SettingCallback = std::variant<void (MainWindow::*)(bool), void (MainWindow::*)(int)>;
// What a change from the page does; `change` is the callback's argument.
using SettingHandler = void (*)(const SettingsContext& context, const SettingRow& row, int change);

struct SettingRow {
    const StoredSetting& stored;
    void (*show)(MainWindow& window, unsigned value);  // a stored value into the window
    SettingCallback callback;
    SettingHandler handler;
    std::string_view page_row;  // the object name of the setting's row on the settings page
    std::string_view label;     // the page's name for the setting
};

// A switch's value into its window property.
template <void (MainWindow::*Set)(const bool&)>
void show_switch(MainWindow& window, unsigned on) {
    (window.*Set)(on == 1);
}
// The buffer's seconds into `buffer_choice` and `buffer_summary`.
void show_buffer_seconds(MainWindow& window, unsigned seconds);

// Stores the switch.
void store_switch(const SettingsContext& context, const SettingRow& row, int on);
// Stores the switch even when only the guard fails.
void store_switch_unguarded(const SettingsContext& context, const SettingRow& row, int on);
// Index 0, 1 or 2 stores 15, 30 or 60 seconds and shows them; another index shows the stored choice again with
// "Choix de tampon invalide." as the summary.
void store_buffer_choice(const SettingsContext& context, const SettingRow& row, int index);

inline constexpr std::array<SettingRow, 4> kSettings{{
    {kBufferSecondsSetting, show_buffer_seconds, &MainWindow::buffer_selected, store_buffer_choice, "buffer_combo",
     "Tampon cible"},
    {kHistorySetting, show_switch<&MainWindow::set_history_enabled>, &MainWindow::history_toggled,
     store_switch_unguarded, "history_row", "Conserver l’historique sur cet appareil"},
    {kAutoplaySetting, show_switch<&MainWindow::set_autoplay_enabled>, &MainWindow::autoplay_toggled, store_switch,
     "autoplay_row", "Lecture automatique"},
    {kHomeDiscoverSetting, show_switch<&MainWindow::set_home_discover_enabled>, &MainWindow::home_discover_toggled,
     store_switch, "home_discover_row", "Suggestions sur l’accueil"},
}};

// The outcome of a setting's write: a failure puts "Réglage « label » non enregistré : " and the reason in the
// notice; the switches keep the user's choice, the buffer shows the stored choice again with that text as its
// summary.
void apply_setting_written(const SettingsContext& context, const SettingWrite& write, const Status& written);

// Reads every setting into the window and connects its callback (with the window as the connection's context).
// A setting whose unreadable row does not read as missing makes a read failure a start-up error.
[[nodiscard]] Status load_settings(const SettingsContext& context);

// The buffer's seconds of a `buffer_choice` (0, 1, 2 for 15, 30, 60; any other choice 30).
unsigned buffer_seconds_for_choice(int choice);

}  // namespace brisquelle
