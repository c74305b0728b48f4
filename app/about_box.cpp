// SPDX-License-Identifier: GPL-3.0-or-later
// The About box: who made the program, and for whom.

#include <QMessageBox>
#include <QString>

#include "app/event_handler.h"
#include "app/main_form.h"

namespace vignettory {
namespace {

// The address follows from the application id, io.github.vignettory.
const char* const kAuthorship =
    "Vignettory " VIGNETTORY_VERSION " of " VIGNETTORY_RELEASE_DATE
    ", a picture browser by the Vignettory developers, https://github.com/vignettory\n"
    "Dedicated to everyone who keeps their photographs in folders.";

}  // namespace

void TMainForm::About_ButtonClick() {
    // No parent, so that the box is centred on the screen rather than on the
    // window; exec() still makes it modal for the whole program.
    QMessageBox box(QMessageBox::NoIcon, application_title(), QString::fromUtf8(kAuthorship),
                    QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    box.exec();
}

}  // namespace vignettory
