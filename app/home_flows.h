#pragma once
#include <QCoro/QCoroTask>

namespace orvane::app {

class EditorHome;

// The flows behind the four home cards. Each card's flow on a file the user has already named
// (as "Open with" and a drop on the home screen do) is its "...For" twin: the same editing,
// saving, drafts and sentences without the picker.
QCoro::Task<> videoFlow(EditorHome& home);
QCoro::Task<> videoFlowFor(EditorHome& home, QString path);
QCoro::Task<> photoFlow(EditorHome& home);
QCoro::Task<> photoFlowFor(EditorHome& home, QString path);
QCoro::Task<> soundFlow(EditorHome& home);
QCoro::Task<> soundFlowFor(EditorHome& home, QString path);
QCoro::Task<> timelineFlow(EditorHome& home);

} // namespace orvane::app
