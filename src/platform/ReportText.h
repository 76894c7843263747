// Text measurement shared by the report's layout and its painter, so both agree on every line.
#pragma once

#include <QFont>
#include <QString>
#include <vector>

#include "platform/Report.h"

namespace platform::report {

// The report font at a point size, measured in twips (one pixel is one twip).
QFont reportFont(double pointSize, bool bold);
// Ascent plus descent of the font, in twips.
double lineHeight(double pointSize, bool bold);
// Lines of `text` within `width` twips: broken at blanks, or anywhere inside a word longer
// than the box (seals), and at line feeds.
std::vector<TextLine> layoutText(const QString& text, double width, double pointSize, bool bold,
                                 Align align);
// True when the report family is installed (never silently replaced by another).
bool fontAvailable();

}  // namespace platform::report
