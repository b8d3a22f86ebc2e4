/*
 * Picks the dialog's font and measures the base units that scale the template to pixels, so the
 * layout follows whichever face is really used.
 */
#include "ui/dialog_font.h"

#include "ui/dialog_template.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QLatin1String>
#include <QString>
#include <QStringList>

namespace potential::ui {

QFont DialogFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    const QString family = QLatin1String(DialogFontFamily.data(), static_cast<qsizetype>(DialogFontFamily.size()));
    // Families are tried in order; the desktop's own comes second as the fallback.
    font.setFamilies({family, font.family()});
    font.setPointSize(DialogFontPoints);
    return font;
}

DialogBaseUnits BaseUnitsOf(const QFont& font)
{
    const QFontMetrics metrics(font);
    // BaseWidthFromLetters() expects the advance of exactly these 52 letters.
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    return {BaseWidthFromLetters(metrics.horizontalAdvance(letters)), metrics.height()};
}

} // namespace potential::ui
