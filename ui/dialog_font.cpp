#include "ui/dialog_font.h"

#include "ui/dialog_template.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QString>

namespace potential::ui {

QFont DialogFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSize(DialogFontPoints);
    return font;
}

DialogBaseUnits BaseUnitsOf(const QFont& font)
{
    const QFontMetrics metrics(font);
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    return {BaseWidthFromLetters(metrics.horizontalAdvance(letters)), metrics.height()};
}

} // namespace potential::ui
