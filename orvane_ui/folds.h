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
    // Completes once the table has been read; every caller shares the one read.
    static QCoro::Task<> load();
    // Forgets the table (tests: a "new process" on the same store).
    static void resetForTests();

signals:
    void loaded();

private:
    QHash<QString, bool> m_table;
    bool m_loaded = false;
    bool m_loading = false;
};

} // namespace orvane::ui
