// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Files handed to the desktop: opened with its default application for
// them, or offered to another program by drag and drop, as file: URLs.

#include <QUrl>
#include <functional>
#include <string>

namespace vignettory {

// Hands a URL to whatever opens it; false when nothing could be started.
using DesktopOpener = std::function<bool(const QUrl& url)>;

// The desktop's own way: QDesktopServices::openUrl, which goes through the
// desktop portal where there is one and through xdg-open otherwise. The URL
// travels as one argument, never through a shell.
bool open_with_desktop(const QUrl& url);

// The file: URL of `path`, an absolute path as the file system's bytes.
// Every byte but the unreserved ones and "/" is percent-encoded, so a name
// that is not UTF-8 keeps its exact bytes, and " ", "#", "%" and "?" stay
// part of the path.
QUrl file_url(const std::string& path);

}  // namespace vignettory
