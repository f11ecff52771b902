/*
 * Moves settings between the library's stored values, the window's properties and the writer's
 * queue. At start-up load_settings walks kSettings, shows each stored value and connects the row's
 * callback to its handler. From then on a change runs that handler, which offers a write to the
 * queue. A refused offer goes straight to apply_setting_written, which also takes the outcome of
 * writes that were queued. The connected lambdas hold copies of the context, whose window, library
 * and writer are references and must outlive the connections.
 */
#include "core/controllers/settings_table.h"

#include <fmt/format.h>

#include <algorithm>

namespace brisquelle {
namespace {

// The buffer's choices in the order of `buffer_choice`.
constexpr std::array<unsigned, 3> kBufferChoices{15, 30, 60};

struct BufferBudget {
    unsigned seconds, forward_mib, backward_mib;
};

// Seconds other than 15 and 60 get the 30 s budget: 45 is shown as choice 1 with 64 Mio ahead and
// 8 behind.
BufferBudget budget_for(unsigned seconds) {
    if (seconds == 15) return {15, 32, 4};
    if (seconds == 60) return {60, 128, 16};
    return {30, 64, 8};
}

int choice_of(unsigned seconds) { return seconds == 15 ? 0 : seconds == 60 ? 2 : 1; }

// The stored value of a row, or what a missing row reads as when it cannot be read.
unsigned stored_or_missing(const SettingsContext& context, const StoredSetting& setting) {
    Result<unsigned> stored = read_setting_value(context.library, setting);
    return stored ? *stored : setting.parse(setting.missing);
}

// Queues the value; a writer that has ended says so as a failed write would.
void queue_setting(const SettingsContext& context, const SettingRow& row, unsigned value) {
    SettingWrite write{row.stored, value};
    if (Result<std::uint64_t> queued = context.writer.offer_write(write); !queued) {
        apply_setting_written(context, write, Status(queued.error()));
    }
}

}  // namespace

void show_buffer_seconds(MainWindow& window, unsigned seconds) {
    const BufferBudget b = budget_for(seconds);
    window.set_buffer_choice(choice_of(b.seconds));
    window.set_buffer_summary(QString::fromStdString(
        fmt::format("Tampon cible {} s : {} Mio avant, {} Mio arrière par démuxeur. Démarrage sans attendre le "
                    "remplissage complet.",
                    b.seconds, b.forward_mib, b.backward_mib)));
}

void store_switch(const SettingsContext& context, const SettingRow& row, int on) {
    if (context.guard()) queue_setting(context, row, on != 0 ? 1 : 0);
}

void store_switch_unguarded(const SettingsContext& context, const SettingRow& row, int on) {
    queue_setting(context, row, on != 0 ? 1 : 0);
}

void store_buffer_choice(const SettingsContext& context, const SettingRow& row, int index) {
    if (!context.guard()) return;
    if (index < 0 || static_cast<std::size_t>(index) >= kBufferChoices.size()) {
        context.window.set_buffer_choice(choice_of(stored_or_missing(context, row.stored)));
        context.window.set_buffer_summary(QStringLiteral("Choix de tampon invalide."));
        return;
    }
    const unsigned seconds = kBufferChoices[static_cast<std::size_t>(index)];
    // Shown before queuing, because a refused offer runs apply_setting_written at once and puts
    // the stored choice back. In the other order the refused choice would stay on display.
    row.show(context.window, seconds);
    queue_setting(context, row, seconds);
}

void apply_setting_written(const SettingsContext& context, const SettingWrite& write, const Status& written) {
    if (written) return;
    const auto row = std::find_if(kSettings.begin(), kSettings.end(),
                                  [&](const SettingRow& r) { return r.stored.key == write.setting.key; });
    // Without a row there is no label to name in the notice, so nothing is shown for such a key.
    if (row == kSettings.end()) return;
    const QString text = QString::fromStdString(
        fmt::format("Réglage « {} » non enregistré : {}.", row->label, written.error().message));
    context.window.set_notice_text(text);
    if (row->stored.key != kBufferSecondsSetting.key) return;
    context.window.set_buffer_choice(choice_of(stored_or_missing(context, row->stored)));
    context.window.set_buffer_summary(text);
}

Status load_settings(const SettingsContext& context) {
    MainWindow* w = &context.window;
    for (const SettingRow& row : kSettings) {
        Result<unsigned> stored = read_setting_value(context.library, row.stored);
        // Stops at the first failure: the rows before it are already shown and connected, this one
        // and the later ones are not.
        if (!stored) return std::move(stored).error();
        // The value goes into the window before this row's callback is connected, so showing it
        // cannot run the handler and queue a write of what was just read.
        row.show(context.window, *stored);
        // `row` can be held by reference because kSettings lives as long as the program; the
        // context is copied because the caller's may not.
        const auto handle = [context, &row](int change) { row.handler(context, row, change); };
        if (const auto* toggled = std::get_if<void (MainWindow::*)(bool)>(&row.callback)) {
            QObject::connect(w, *toggled, w, [handle](bool on) { handle(on ? 1 : 0); });
        } else {
            QObject::connect(w, std::get<void (MainWindow::*)(int)>(row.callback), w, handle);
        }
    }
    return {};
}

unsigned buffer_seconds_for_choice(int choice) {
    if (choice < 0 || static_cast<std::size_t>(choice) >= kBufferChoices.size()) return 30;
    return kBufferChoices[static_cast<std::size_t>(choice)];
}

}  // namespace brisquelle
