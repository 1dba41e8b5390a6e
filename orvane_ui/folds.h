#pragma once
#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>
#include <memory>

namespace orvane::ui {

// The remembered open or closed state of every fold card, loaded once per process from the
// settings store and written back on each change. An identifier never stored is closed.
class OrvaneFolds : public QObject {
    Q_OBJECT
public:
    static inline const QString prefix = QStringLiteral("orvane.fold.");

    static OrvaneFolds& instance();
    static bool isOpen(const QString& identifier);
    static void set(const QString& identifier, bool open);
    static bool isLoaded();
    // Starts reading the table, once, after the caller has drawn its first frame; `loaded`
    // is emitted when it has been read. Nothing waits on the caller's behalf, so a fold card
    // that goes away before the table is read leaves nothing behind.
    static void startLoading();
    // Completes once the table has been read; every caller shares the one read.
    static QCoro::Task<> load();
    // Forgets the table (tests: a "new process" on the same store).
    static void resetForTests();

signals:
    void loaded();

private:
    OrvaneFolds() = default;
    void read();

    QHash<QString, bool> m_table;
    bool m_loaded = false;
    bool m_loading = false;
    int m_reading = 0; // which asked-for read is the one that counts
};

} // namespace orvane::ui
