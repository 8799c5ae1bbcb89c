#pragma once

#include <functional>

class Prompter;

// Runs a window's handler; a failure it does not catch is shown in the general
// error display and the window stays as the failure left it.
void guarded(Prompter &prompter, const std::function<void()> &handler);
