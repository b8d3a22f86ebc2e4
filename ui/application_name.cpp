/*
 * Drops only the last extension: /opt/view.1.exe gives view.1.
 */
#include "ui/application_name.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace potential::ui {

QString ApplicationName()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

} // namespace potential::ui
