#pragma once
// The standard error box: an exception that escapes a button handler ends that action only.
#include <exception>
#include <functional>

class QWidget;

namespace mk::app {

// Error box titled with the application title, the exception's message and "OK".
void showErrorBox(const std::exception& e, QWidget* parent = nullptr);

// Runs a handler; an exception that escapes it is shown in the standard error box and the
// program goes on. mk::ProgramEnded (front ends that cannot terminate) passes through.
// Returns false when the handler ended with an exception.
bool runGuarded(const std::function<void()>& handler, QWidget* parent = nullptr);

}  // namespace mk::app
