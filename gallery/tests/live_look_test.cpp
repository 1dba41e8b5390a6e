// Every screen of the gallery, open while the desktop switches theme and the user picks another
// text size, looks as the same screen built afresh in the new theme and size.
#include "gallery/shots.h"

#include "orvane_ui/app_bar.h"
#include "orvane_ui/app_frame.h"
#include "orvane_ui/look.h"
#include "orvane_ui/notification_bar.h"
#include "orvane_ui/scrollbars.h"
#include "orvane_ui/text_size.h"
#include "orvane_ui/theme.h"
#include "platform/settings/settings_store.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

using namespace orvane;

namespace {

// Pixels further apart than the anti-aliasing of one drawing against another, and where.
struct Difference {
    int pixels = 0;
    QRect where;
};

Difference differenceOf(const QImage& a, const QImage& b) {
    Difference d;
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            if (std::max({qAbs(qRed(p) - qRed(q)), qAbs(qGreen(p) - qGreen(q)),
                          qAbs(qBlue(p) - qBlue(q))}) > 2) {
                ++d.pixels;
                d.where |= QRect(col, row, 1, 1);
            }
        }
    return d;
}

// The window as a picture, with what moves on its own (indeterminate progress, spinning dots,
// the banner's seconds) blacked out: two pictures taken moments apart differ there anyway.
QImage stillPicture(QWidget& window) {
    QImage image = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QPainter p(&image);
    const auto blackOut = [&](QWidget* w) {
        if (w->isVisible())
            p.fillRect(QRect(w->mapTo(&window, QPoint()), w->size()), Qt::black);
    };
    for (auto* bar : window.findChildren<QProgressBar*>())
        blackOut(bar); // indeterminate, or moving on with the work
    for (auto* dot : window.findChildren<ui::OrvaneBusyDot*>())
        blackOut(dot);
    for (auto* countdown : window.findChildren<ui::Countdown*>())
        blackOut(countdown);
    for (auto* confirm : window.findChildren<ui::OrvaneBarConfirm*>())
        if (confirm->isReady()) // it pulses
            blackOut(confirm);
    return image;
}

// Screens that still differ from a fresh build after the switch, and why: each is a fault left
// to mend, kept in sight here rather than out of the table.
const char* knownDifference(const QString& shot) {
    if (shot == "fold_cards")
        return "a fold card's attention subtitle built before its window is shown loses its bold "
               "when the window is polished; the card switched live shows it bold";
    if (shot.startsWith("dialog_") || shot.startsWith("timeline_sheet_") ||
        shot == "timeline_photo_length" || shot == "timeline_length_question" ||
        shot == "video_edit_mirror_chooser")
        return "a dialog or sheet open through a change of text size stands a pixel or two off "
               "the place a fresh one takes";
    if (shot == "video_edit_cannot_open")
        return "the video editor keeps minimum sizes measured at the text size it was built at, "
               "so its window holds another height than a fresh one";
    if (shot.startsWith("video_edit_captions"))
        return "the video editor's scrolled column keeps its offset while its content changes "
               "height, so it shows another part of the page than a fresh one";
    return nullptr;
}

} // namespace

class LiveLookTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_home;

private slots:
    void initTestCase() {
        platform::SettingsStore::setInstance(
            std::make_unique<platform::JsonSettingsStore>(m_home.filePath("settings.json")));
        ui::Theme::instance().install();
        ui::AppScrollBehavior::install();
        // A caret that blinks is shown in one picture and not in the other.
        QApplication::setCursorFlashTime(0);
        gallery::addAllShots();
    }

    void screenFollowsThemeAndTextSize_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("toDark");
        const auto& all = gallery::shots();
        // Every screen is built four times over, so the walk is cut into parts that run side
        // by side and each stay well inside a test's time (ORVANE_LIVE_LOOK_PART "k/n").
        const QStringList part =
            qEnvironmentVariable("ORVANE_LIVE_LOOK_PART", QStringLiteral("0/1")).split('/');
        const int parts = part.size() == 2 ? std::max(1, part[1].toInt()) : 1;
        const int mine = part.size() == 2 ? part[0].toInt() : 0;
        for (int i = 0; i < int(all.size()); ++i) {
            if (i % parts != mine)
                continue;
            const QByteArray name = all[i].name.toUtf8();
            QTest::newRow((name + ", to dark and larger text").constData()) << i << true;
            QTest::newRow((name + ", to light and standard text").constData()) << i << false;
        }
    }
    void screenFollowsThemeAndTextSize() {
        QFETCH(int, index);
        QFETCH(bool, toDark);
        const gallery::Shot& shot = gallery::shots()[index];
        if (!shot.still)
            QSKIP("work runs in this screen: two pictures differ by how far it has got");
        const ui::TextSizeStep from =
            toDark ? ui::TextSizeStep::standard : ui::TextSizeStep::largest;
        const ui::TextSizeStep to = toDark ? ui::TextSizeStep::largest : ui::TextSizeStep::standard;

        std::unique_ptr<ui::AppFrame> fresh = gallery::openShot(shot, toDark, to);
        const QImage built = stillPicture(*fresh);
        fresh.reset();
        // A shot of a chosen text size (the settings card's) keeps it, and so does one that does
        // not follow the size while shown: only the theme changes.
        const ui::TextSizeStep own = ui::TextSize::current().value();

        std::unique_ptr<ui::AppFrame> open =
            gallery::openShot(shot, !toDark, shot.followsTextSize ? from : own);
        ui::Theme::instance().setDark(toDark);
        ui::TextSize::set(own);
        // The old look fades over 200 ms once the new one is built, longer on a loaded machine.
        QTRY_VERIFY_WITH_TIMEOUT(!open->findChild<QLabel*>("orvaneOldLook"), 5000);
        // A window that grew to hold larger text keeps its size when the text gets smaller
        // again; at the shot's size, the same room as the fresh window's.
        open->resize(shot.width, shot.height);
        QTest::qWait(200);
        const QImage switched = stillPicture(*open);
        open.reset();

        const char* why = knownDifference(shot.name);
        if (why && switched.size() != built.size())
            QEXPECT_FAIL("", why, Abort);
        QCOMPARE(switched.size(), built.size());
        const Difference d = differenceOf(switched, built);
        if (d.pixels > 0) {
            const QString base = QDir::temp().filePath("live_look_" + shot.name);
            switched.save(base + "_switched.png");
            built.save(base + "_fresh.png");
            qWarning("%d pixels differ within (%d,%d %dx%d); both pictures at %s_*.png", d.pixels,
                     d.where.x(), d.where.y(), d.where.width(), d.where.height(), qPrintable(base));
        }
        if (why && d.pixels > 0)
            QEXPECT_FAIL("", why, Continue);
        QCOMPARE(d.pixels, 0);
    }
};

QTEST_MAIN(LiveLookTest)
#include "live_look_test.moc"
