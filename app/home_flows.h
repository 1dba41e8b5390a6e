#pragma once
#include <QCoro/QCoroTask>

namespace orvane::app {

class EditorHome;

// The flows behind the four home cards.
QCoro::Task<> videoFlow(EditorHome& home);
QCoro::Task<> photoFlow(EditorHome& home);
QCoro::Task<> soundFlow(EditorHome& home);
QCoro::Task<> timelineFlow(EditorHome& home);

} // namespace orvane::app
