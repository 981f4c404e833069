/*
 * Both calls build a short-lived QSettings on the same organisation and key, so load reads back
 * what store wrote.
 */
#include "app/dither_setting.h"

#include "tessaly_config.h"

#include <QSettings>

namespace {

// ~/.config/<id>.conf on Linux.
QString organisation() { return QString::fromLatin1(tessaly::DesktopId); }

const QString Key = QStringLiteral("dithering");

}  // namespace

bool DitherSetting::load() { return QSettings(organisation()).value(Key, true).toBool(); }

void DitherSetting::store(bool on) { QSettings(organisation()).setValue(Key, on); }
