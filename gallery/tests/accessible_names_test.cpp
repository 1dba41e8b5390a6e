// Every gallery screen read as a screen reader reads it, through Qt's accessibility interface:
// each control one can use has a name of its own on its screen.
#include "gallery/shots.h"

#include "orvane_ui/app_frame.h"
#include "orvane_ui/scrollbars.h"
#include "orvane_ui/text_size.h"
#include "orvane_ui/theme.h"
#include "platform/settings/settings_store.h"

#include <QAccessible>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

using namespace orvane;

namespace {

// Opens each gallery shot in turn and checks the names a screen reader would meet there. The test
// makes one data row per shot, builds its frame, and lets collect walk the accessibility tree from
// the frame down, keeping the enabled controls whose role counts as interactive here. A control
// with no name or with a name already used on that screen becomes a fault, and all faults of a
// screen are reported together.
bool interactive(QAccessible::Role role) {
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::Dial:
    case QAccessible::ScrollBar:
    case QAccessible::EditableText:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::Link:
    case QAccessible::PageTab:
        return true;
    default:
        return false;
    }
}

// The enabled controls one can use, shown on screen, with their names, in reading order.
void collect(QAccessibleInterface* node, QList<std::pair<QString, QAccessibleInterface*>>& out,
             int depth = 0) {
    // The depth limit stops a tree that nests without end.
    if (!node || !node->isValid() || depth > 60)
        return;
    const QAccessible::State state = node->state();
    // Returning here drops the whole branch, so nothing inside a hidden part is checked.
    if (state.invisible || state.offscreen)
        return;
    // A disabled control is left out, but its children are still visited. Trimming makes a name of
    // spaces count as empty.
    if (interactive(node->role()) && !state.disabled)
        out.push_back({node->text(QAccessible::Name).trimmed(), node});
    for (int i = 0; i < node->childCount(); ++i)
        collect(node->child(i), out, depth + 1);
}

// An interface need not have a QObject behind it, so the class falls back to a question mark.
QString describe(QAccessibleInterface* node) {
    QObject* o = node->object();
    return QString("%1 (%2, role %3)")
        .arg(o ? QString::fromLatin1(o->metaObject()->className()) : QString("?"),
             o ? o->objectName() : QString(), QString::number(int(node->role())));
}

} // namespace

class AccessibleNamesTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_home;

private slots:
    void initTestCase() {
        // Settings go to a temporary folder, which keeps the user's own out of the test. The shots
        // are added here because the data function reads their list next.
        platform::SettingsStore::setInstance(
            std::make_unique<platform::JsonSettingsStore>(m_home.filePath("settings.json")));
        ui::Theme::instance().install();
        ui::AppScrollBehavior::install();
        gallery::addAllShots();
    }

    void everyControlHasANameOfItsOwn_data() {
        QTest::addColumn<int>("index");
        const auto& all = gallery::shots();
        for (int i = 0; i < int(all.size()); ++i)
            QTest::newRow(all[i].name.toUtf8().constData()) << i;
    }
    void everyControlHasANameOfItsOwn() {
        QFETCH(int, index);
        const gallery::Shot& shot = gallery::shots()[index];
        std::unique_ptr<ui::AppFrame> frame =
            gallery::openShot(shot, false, ui::TextSizeStep::standard);
        QList<std::pair<QString, QAccessibleInterface*>> controls;
        collect(QAccessible::queryAccessibleInterface(frame.get()), controls);
        QStringList faults;
        QMap<QString, int> seen;
        for (const auto& [name, node] : controls) {
            if (name.isEmpty())
                faults << "no name: " + describe(node);
            else if (++seen[name] == 2)
                faults << "two controls named \"" + name + "\": " + describe(node);
        }
        // Without this, a screen that failed to show anything would pass with no faults.
        QVERIFY2(!controls.isEmpty(), "nothing to use on the screen");
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
    }
};

QTEST_MAIN(AccessibleNamesTest)
#include "accessible_names_test.moc"
