/*
 * Matches a number at the start of the text and converts the captured part alone, so "12abc" gives
 * 12 and "1e999", not finite, gives 0.
 */
#include "preferences/LeadingNumber.h"

#include <QRegularExpression>

#include <cmath>

double leadingNumber(const QString& text) {
    static const QRegularExpression number(
        QStringLiteral("^[ \\t]*([+-]?(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?)"));
    const QRegularExpressionMatch m = number.match(text);
    if (!m.hasMatch())
        return 0.0;
    bool ok = false;
    const double value = m.captured(1).toDouble(&ok); // QString::toDouble is locale-free
    return ok && std::isfinite(value) ? value : 0.0;
}
