#pragma once

#include "report/pagemodel.h"

class QPainter;

// Draws pages of a page model on any paint device (PDF writer, printer,
// preview) whose origin is the paper's top-left corner. Positions become
// device units through the device's resolution; the painter is never scaled,
// so fonts keep their point sizes.
namespace PagePainter {

void paint(QPainter &painter, const PageModel &model, int page);
// One page as it comes from the paginator; grey tones only unless `color`.
void paint(QPainter &painter, const Page &page, bool color);

}
