#pragma once
#include <QCoro/QCoroTask>

namespace orvane::app {

class EditorHome;

// The flows behind the four home cards.
QCoro::Task<> videoFlow(EditorHome& home);
QCoro::Task<> photoFlow(EditorHome& home);
QCoro::Task<> soundFlow(EditorHome& home);
// The sound card's flow on a file the user has already named (as "Open with" does).
QCoro::Task<> soundFlowFor(EditorHome& home, QString path);
QCoro::Task<> timelineFlow(EditorHome& home);

} // namespace orvane::app
