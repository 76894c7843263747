// The mouse wheel over a list, number, date or time box changes its value only once the operator
// has clicked or tabbed into the box; otherwise it scrolls the panel or window around the box, so
// that scrolling a form never changes what it holds.
#pragma once

class QApplication;

namespace platform::ui {

// Installs the rule on `app`, for every window it shows; the program's application installs it
// and so does any other (the tests'). A second call changes nothing.
void installWheelGuard(QApplication& app);

}  // namespace platform::ui
