#pragma once

class QWidget;

// Working windows: fixed size, only the system menu and close button,
// centred on the screen. In two steps: the flags (before the window is shown;
// changing them hides it), then size and position (once the layout is
// complete).
void setWorkingWindowFlags(QWidget *window);
void fixSizeAndCenter(QWidget *window);
void centerOnScreen(QWidget *window);

// Maximised: the window fills the screen's free area even where no window
// manager honours a maximise request.
void showFillingScreen(QWidget *window);
void fillScreen(QWidget *window);
