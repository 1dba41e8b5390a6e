#pragma once
// Opening dialogs and sheets from tests: start the question, drive the real widgets, then
// read what the question completed with.

#include "orvane_ui/app_frame.h"
#include "orvane_ui/modal.h"
#include "orvane_ui/navigator.h"
#include "orvane_ui/overlay.h"
#include "orvane_ui/theme.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QTest>
#include <memory>
#include <optional>

namespace orvane::ui::testing {

// What a started question completed with; empty while it is still open.
template <typename T> using Answer = std::shared_ptr<std::optional<T>>;

template <typename T> Answer<T> start(QCoro::Task<T> task) {
    auto answer = std::make_shared<std::optional<T>>();
    [](QCoro::Task<T> t, Answer<T> out) -> QCoro::Task<> {
        *out = co_await std::move(t);
    }(std::move(task), answer);
    return answer;
}

// A shown, active window with a page, ready for keys and clicks.
struct Window {
    AppFrame frame;
    Window() {
        Theme::instance().install();
        ModalEntry::setAnimationsEnabled(false);
        frame.navigator()->pushRoute([] { return new QWidget; });
        frame.resize(700, 700);
        frame.show();
        frame.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&frame));
    }
    ModalEntry* top() const {
        const auto entries = frame.overlay()->entries();
        return entries.empty() ? nullptr : qobject_cast<ModalEntry*>(entries.back());
    }
    template <typename W> W* find() const { return top() ? top()->findChild<W*>() : nullptr; }
    // Keys go where the keyboard focus is, as they would for the user.
    static void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }
    static void type(const QString& text) {
        for (QChar c : text) {
            if (c.unicode() < 128)
                QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
            else // beyond ASCII the key is unknown, but its text is what gets typed
                QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown,
                                    QString(c), Qt::NoModifier);
        }
    }
    // A tap on the scrim, in the window's top-left corner.
    void tapOutside() { QTest::mouseClick(top(), Qt::LeftButton, {}, QPoint(5, 5)); }
};

} // namespace orvane::ui::testing
