#include "platform/settings/settings_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

namespace orvane::platform {
namespace {

std::unique_ptr<SettingsStore>& slot() {
    static std::unique_ptr<SettingsStore> store;
    return store;
}

// The whole document; a missing file is an empty one. The file is a few hundred bytes, so
// reading it per call keeps several stores on one file (and other processes) consistent.
QJsonObject load(const QString& path) {
    QFile file(path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw SettingsError("settings: cannot read the settings file");
    const QByteArray bytes = file.readAll();
    if (bytes.trimmed().isEmpty())
        return {};
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw SettingsError("settings: the settings file is damaged");
    return doc.object();
}

} // namespace

SettingsStore& SettingsStore::instance() {
    if (!slot())
        slot() = std::make_unique<JsonSettingsStore>(JsonSettingsStore::defaultPath());
    return *slot();
}

void SettingsStore::setInstance(std::unique_ptr<SettingsStore> store) {
    slot() = std::move(store);
}

JsonSettingsStore::JsonSettingsStore(QString path) : m_path(std::move(path)) {}

QString JsonSettingsStore::defaultPath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
        .filePath("settings.json");
}

std::optional<QVariant> JsonSettingsStore::read(const QString& key) {
    const QJsonObject all = load(m_path);
    const auto it = all.find(key);
    if (it == all.end())
        return std::nullopt;
    return it->toVariant();
}

void JsonSettingsStore::write(const QString& key, const QVariant& value) {
    // A damaged file throws here and stays as it is, for the user to look at.
    QJsonObject all = load(m_path);
    all.insert(key, QJsonValue::fromVariant(value));
    if (!QDir().mkpath(QFileInfo(m_path).absolutePath()))
        throw SettingsError("settings: cannot make the settings folder");
    QSaveFile file(m_path); // replaces the old file only once the new one is complete
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(all).toJson()) < 0 ||
        !file.commit())
        throw SettingsError("settings: cannot write the settings file");
}

QVariantMap JsonSettingsStore::readAll() {
    return load(m_path).toVariantMap();
}

} // namespace orvane::platform
