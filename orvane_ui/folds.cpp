#include "orvane_ui/folds.h"

#include "platform/settings/settings_store.h"

#include "orvane_edit/signal_wait.h"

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

void OrvaneFolds::startLoading() {
    OrvaneFolds& self = instance();
    if (self.m_loaded || self.m_loading)
        return;
    self.m_loading = true;
    // Read after the caller has drawn its first frame: the store is one small file, but
    // start-up should not wait for it. A queued call, not a timer: the table outlives the
    // application, and nothing of it may need the application when it goes.
    const int reading = ++self.m_reading;
    QMetaObject::invokeMethod(
        &self,
        [reading] {
            if (instance().m_reading == reading && instance().m_loading)
                instance().read();
        },
        Qt::QueuedConnection);
}

QCoro::Task<> OrvaneFolds::load() {
    OrvaneFolds& self = instance();
    if (self.m_loaded)
        co_return;
    auto loaded = edit::untilSignal(&self, &OrvaneFolds::loaded);
    startLoading();
    co_await loaded;
}

void OrvaneFolds::read() {
    try {
        const QVariantMap all = platform::SettingsStore::instance().readAll();
        for (auto it = all.begin(); it != all.end(); ++it) {
            if (it.key().startsWith(prefix) && it.value().typeId() == QMetaType::Bool)
                m_table.insert(it.key().mid(prefix.size()), it.value().toBool());
        }
    } catch (const platform::SettingsError&) {
        // Cards start closed (or forced); nothing is shown to the user.
    }
    m_loading = false;
    m_loaded = true;
    emit loaded();
}

void OrvaneFolds::resetForTests() {
    ++instance().m_reading; // a read already asked for is forgotten
    instance().m_table.clear();
    instance().m_loaded = false;
    instance().m_loading = false;
}

} // namespace orvane::ui
