#pragma once

class QWidget;

// Working windows: fixed size, only the system menu and close button,
// centred on the screen.
void applyWorkingWindowFrame(QWidget *window);
void centerOnScreen(QWidget *window);
