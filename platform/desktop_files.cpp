// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop_files.h"

#include <QByteArray>
#include <QDesktopServices>
#include <QUrl>
#include <string>

namespace vignettory {

bool open_with_desktop(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

QUrl file_url(const std::string& path) {
    // QUrl::fromLocalFile takes text, and a name that is not UTF-8 does not
    // survive its way through QString; the encoded form keeps every byte.
    const QByteArray bytes(path.data(), static_cast<qsizetype>(path.size()));
    return QUrl::fromEncoded(QByteArrayLiteral("file://") + bytes.toPercentEncoding("/"), QUrl::StrictMode);
}

}  // namespace vignettory
