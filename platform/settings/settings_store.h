#pragma once
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <memory>
#include <optional>
#include <stdexcept>

namespace orvane::platform {

// Thrown when the store cannot be read or written. Callers absorb it: a setting that cannot
// be kept simply lasts for this run.
class SettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Keeps text and true-or-false values under string keys across runs. Every call may throw
// SettingsError.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    virtual std::optional<QVariant> read(const QString& key) = 0;
    virtual void write(const QString& key, const QVariant& value) = 0;
    virtual QVariantMap readAll() = 0;

    // The store of this process: a JsonSettingsStore in the user's config folder unless
    // replaced (tests, start-up).
    static SettingsStore& instance();
    static void setInstance(std::unique_ptr<SettingsStore> store);
};

// Settings in one small JSON document (so booleans stay booleans), replaced atomically on
// every write.
class JsonSettingsStore : public SettingsStore {
public:
    explicit JsonSettingsStore(QString path);
    std::optional<QVariant> read(const QString& key) override;
    void write(const QString& key, const QVariant& value) override;
    QVariantMap readAll() override;

    static QString defaultPath();

private:
    QString m_path;
};

} // namespace orvane::platform
