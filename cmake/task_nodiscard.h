#pragma once
// Included before everything in every source file of the tree. A coroutine task that nobody
// awaits keeps its exception to itself: the failure never reaches a log line. Declaring the task
// type nodiscard before QCoro defines it makes the compiler name every task dropped on the
// floor; a task meant to run on its own goes through orvane::edit::startOwned
// (orvane_edit/owned_task.h), which logs its failure and lets its owner go.
namespace QCoro {
template <typename T> class [[nodiscard]] Task;
} // namespace QCoro
