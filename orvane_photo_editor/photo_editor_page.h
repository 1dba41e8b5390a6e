#pragma once
#include "orvane_ui/navigator.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QPointer>
#include <optional>

class QStackedLayout;

namespace orvane::platform {
class ImageEditor;
}

namespace orvane::photo {

// The page that hosts the image editor with the photo editor's configuration: a black page
// with a spinner until it is first shown, then the editor filling it. Its text layers are made
// and changed through the text entry sheet; it closes, with the last finished photo if any,
// when the main editor closes.
class PhotoEditorPage : public ui::Page {
    Q_OBJECT
public:
    struct State {
        bool ready = false;
        QByteArray opened;
        std::optional<QByteArray> result;
    };

    explicit PhotoEditorPage(QByteArray bytes, QWidget* parent = nullptr);

    const State& state() const { return m_state; }
    // The component, once ready.
    platform::ImageEditor* editor() const;
    // Back from outside the editor (the window's back key) goes through the editor's own
    // close, which asks when there are changes.
    QCoro::Task<bool> mayLeave() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<> setUp();
    void close();
    // Hands the result over once it is kept on disk.
    QCoro::Task<> handOver();

    State m_state;
    QStackedLayout* m_stack = nullptr;
    QPointer<platform::ImageEditor> m_editor;
    bool m_settingUp = false;
    // The finished photo being written to disk (keepFinishedPhoto).
    QFuture<bool> m_keeping;
};

} // namespace orvane::photo
