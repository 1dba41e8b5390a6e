#include "orvane_ui/folds.h"

#include "platform/settings/settings_store.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>

using namespace std::chrono_literals;

namespace orvane::ui {

OrvaneFolds& OrvaneFolds::instance() {
    static OrvaneFolds folds;
    return folds;
}

bool OrvaneFolds::isOpen(const QString& identifier) {
    return instance().m_table.value(identifier, false);
}

void OrvaneFolds::set(const QString& identifier, bool open) {
    instance().m_table.insert(identifier, open);
    try {
        platform::SettingsStore::instance().write(prefix + identifier, open);
    } catch (const platform::SettingsError&) {
        // The table keeps the value for this run.
    }
}

bool OrvaneFolds::isLoaded() {
    return instance().m_loaded;
}

QCoro::Task<> OrvaneFolds::load() {
    OrvaneFolds& self = instance();
    if (self.m_loaded)
        co_return;
    if (self.m_loading) {
        co_await qCoro(&self, &OrvaneFolds::loaded);
        co_return;
    }
    self.m_loading = true;
    // Read after the caller has drawn its first frame: the store is one small file, but
    // start-up should not wait for it.
    co_await QCoro::sleepFor(0ms);
    try {
        const QVariantMap all = platform::SettingsStore::instance().readAll();
        for (auto it = all.begin(); it != all.end(); ++it) {
            if (it.key().startsWith(prefix) && it.value().typeId() == QMetaType::Bool)
                self.m_table.insert(it.key().mid(prefix.size()), it.value().toBool());
        }
    } catch (const platform::SettingsError&) {
        // Cards start closed (or forced); nothing is shown to the user.
    }
    self.m_loading = false;
    self.m_loaded = true;
    emit self.loaded();
}

void OrvaneFolds::resetForTests() {
    instance().m_table.clear();
    instance().m_loaded = false;
    instance().m_loading = false;
}

} // namespace orvane::ui
